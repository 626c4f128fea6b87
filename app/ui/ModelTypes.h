/*
 * Makes the model and service classes known to QML by name through small structs that hold no data
 * and carry only registration macros. In each, QML_FOREIGN points at the real class,
 * QML_NAMED_ELEMENT gives the name that QML files use, and QML_UNCREATABLE holds the message shown
 * when QML tries to create one. QML gets the objects themselves from C++, while the registered
 * names let it declare typed properties and reach the classes' enums.
 */
#pragma once

// The app model's and services' types as QML knows them. Those libraries have no QML
// dependency, so their classes are declared to QML here; none of them is created from QML.

#include "CleanSession.h"
#include "CleanerModel.h"
#include "ExclusionList.h"
#include "FindingListModel.h"
#include "FindingLists.h"
#include "GroupListModel.h"
#include "HistoryItemListModel.h"
#include "HistoryListModel.h"
#include "HistorySession.h"
#include "OutcomeListModel.h"
#include "Preferences.h"
#include "RiskGroupListModel.h"
#include "ScanSession.h"
#include "SectionListModel.h"
#include "Selection.h"
#include "UpdaterService.h"
#include "WatchSettings.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace sorvane::qml {

struct CleanerModelType {
    // The QML macros store class information in a meta-object, so each struct needs this line for
    // its registration to be found.
    Q_GADGET
    QML_FOREIGN(sorvane::CleanerModel)
    QML_NAMED_ELEMENT(CleanerModel)
    QML_UNCREATABLE("The application makes the one model.")
};

// QML sees only the element name, so renaming a struct changes nothing there, while changing the
// name in QML_NAMED_ELEMENT breaks each QML file that uses it.
struct PreferencesType {
    Q_GADGET
    QML_FOREIGN(sorvane::Preferences)
    QML_NAMED_ELEMENT(Preferences)
    QML_UNCREATABLE("The model's preferences.")
};

struct ScanSessionType {
    Q_GADGET
    QML_FOREIGN(sorvane::ScanSession)
    QML_NAMED_ELEMENT(ScanSession)
    QML_UNCREATABLE("The model's scan session.")
};

struct SelectionType {
    Q_GADGET
    QML_FOREIGN(sorvane::Selection)
    QML_NAMED_ELEMENT(Selection)
    QML_UNCREATABLE("The model's selection.")
};

struct CleanSessionType {
    Q_GADGET
    QML_FOREIGN(sorvane::CleanSession)
    QML_NAMED_ELEMENT(CleanSession)
    QML_UNCREATABLE("The model's clean session.")
};

struct WatchSettingsType {
    Q_GADGET
    QML_FOREIGN(sorvane::WatchSettings)
    QML_NAMED_ELEMENT(WatchSettings)
    QML_UNCREATABLE("The model's background watch settings.")
};

struct ExclusionListType {
    Q_GADGET
    QML_FOREIGN(sorvane::ExclusionList)
    QML_NAMED_ELEMENT(ExclusionList)
    QML_UNCREATABLE("The model's exclusions.")
};

struct HistorySessionType {
    Q_GADGET
    QML_FOREIGN(sorvane::HistorySession)
    QML_NAMED_ELEMENT(HistorySession)
    QML_UNCREATABLE("The model's history of cleans.")
};

struct HistoryListModelType {
    Q_GADGET
    QML_FOREIGN(sorvane::HistoryListModel)
    QML_NAMED_ELEMENT(HistoryListModel)
    QML_UNCREATABLE("The history's cleans.")
};

struct HistoryItemListModelType {
    Q_GADGET
    QML_FOREIGN(sorvane::HistoryItemListModel)
    QML_NAMED_ELEMENT(HistoryItemListModel)
    QML_UNCREATABLE("A clean's items in the history.")
};

struct RiskGroupListModelType {
    Q_GADGET
    QML_FOREIGN(sorvane::RiskGroupListModel)
    QML_NAMED_ELEMENT(RiskGroupListModel)
    QML_UNCREATABLE("Made by the clean session.")
};

// The message is written for whoever tries to create the type in QML, so where there is a call
// that hands out the object, it names that call.
struct FindingListsType {
    Q_GADGET
    QML_FOREIGN(sorvane::FindingLists)
    QML_NAMED_ELEMENT(FindingLists)
    QML_UNCREATABLE("Ask the model's listsFor().")
};

struct FindingListModelType {
    Q_GADGET
    QML_FOREIGN(sorvane::FindingListModel)
    QML_NAMED_ELEMENT(FindingListModel)
    QML_UNCREATABLE("Made by the model.")
};

struct GroupListModelType {
    Q_GADGET
    QML_FOREIGN(sorvane::GroupListModel)
    QML_NAMED_ELEMENT(GroupListModel)
    QML_UNCREATABLE("Made by the model.")
};

struct SectionListModelType {
    Q_GADGET
    QML_FOREIGN(sorvane::SectionListModel)
    QML_NAMED_ELEMENT(SectionListModel)
    QML_UNCREATABLE("Made by the model.")
};

struct OutcomeListModelType {
    Q_GADGET
    QML_FOREIGN(sorvane::OutcomeListModel)
    QML_NAMED_ELEMENT(OutcomeListModel)
    QML_UNCREATABLE("Made by the model.")
};

// Unlike the session and list types above, this one is described as made by the application itself
// and not by the model.
struct UpdaterServiceType {
    Q_GADGET
    QML_FOREIGN(sorvane::UpdaterService)
    QML_NAMED_ELEMENT(UpdaterService)
    QML_UNCREATABLE("The application makes the one update service.")
};

} // namespace sorvane::qml
