#pragma once

// The app model's types as QML knows them. The model library has no QML dependency, so
// its classes are declared to QML here; none of them is created from QML.

#include "CleanerModel.h"
#include "FindingListModel.h"
#include "FindingLists.h"
#include "GroupListModel.h"
#include "OutcomeListModel.h"
#include "SectionListModel.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace sorvane::qml {

struct CleanerModelType {
    Q_GADGET
    QML_FOREIGN(sorvane::CleanerModel)
    QML_NAMED_ELEMENT(CleanerModel)
    QML_UNCREATABLE("The application makes the one model.")
};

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

} // namespace sorvane::qml
