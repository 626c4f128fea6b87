#pragma once

#include "ListChange.h"

#include "model/FindingSort.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace sorvane {

// What the user chose and the app remembers: the age threshold, the sort order and the
// sidebar's expanded sections, read from the settings when made and written on every
// assignment. Skipping the Full Disk Access screen lasts for the session only.
class Preferences : public QObject {
    Q_OBJECT
    // Null for any age.
    Q_PROPERTY(
        QVariant unusedDays READ qmlUnusedDays WRITE setQmlUnusedDays NOTIFY unusedDaysChanged)
    Q_PROPERTY(QString sortOrder READ qmlSortOrder WRITE setQmlSortOrder NOTIFY sortOrderChanged)
    // The sidebar's expanded sections: their titles, sorted and joined with ",".
    Q_PROPERTY(QString expandedSections READ expandedSections WRITE setExpandedSections NOTIFY
                   expandedSectionsChanged)
    Q_PROPERTY(bool skippedFullDiskAccess READ skippedFullDiskAccess WRITE setSkippedFullDiskAccess
                   NOTIFY skippedFullDiskAccessChanged)
    // The sidebar's width as the user left it, within its bounds.
    Q_PROPERTY(int sidebarWidth READ sidebarWidth WRITE setSidebarWidth NOTIFY sidebarWidthChanged)

public:
    // `settingsFile` empty: the user's settings of "Sorvane"/"Sorvane"; else that INI file.
    explicit Preferences(const QString& settingsFile = {}, QObject* parent = nullptr);
    ~Preferences() override;

    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // 90 days until the user chooses; a stored value that is not a positive number is any age.
    std::optional<int> unusedDays() const { return unusedDays_; }
    void setUnusedDays(std::optional<int> days);
    FindingSort sortOrder() const { return sortOrder_; }
    void setSortOrder(FindingSort order);
    const QString& expandedSections() const { return expandedSections_; }
    void setExpandedSections(const QString& raw);
    bool skippedFullDiskAccess() const { return skippedFullDiskAccess_; }
    void setSkippedFullDiskAccess(bool skipped);

    static constexpr int minimumSidebarWidth = 220;
    static constexpr int idealSidebarWidth = 256;
    static constexpr int maximumSidebarWidth = 320;
    // The ideal width until the user drags the divider; a width out of bounds is brought
    // within them.
    int sidebarWidth() const { return sidebarWidth_; }
    void setSidebarWidth(int width);

Q_SIGNALS:
    // Around a change of the threshold or the sort order, before unusedDaysChanged() or
    // sortOrderChanged(): what is derived from them follows between the two, so that
    // whoever watches the properties (QML bindings hear first) finds it up to date.
    void listingAboutToChange();
    void listingChanged(sorvane::ListChange change);
    void unusedDaysChanged();
    void sortOrderChanged();
    void expandedSectionsChanged();
    void skippedFullDiskAccessChanged();
    void sidebarWidthChanged();

private:
    QVariant qmlUnusedDays() const;
    void setQmlUnusedDays(const QVariant& days);
    QString qmlSortOrder() const;
    void setQmlSortOrder(const QString& order);

    std::unique_ptr<QSettings> settings_;
    std::optional<int> unusedDays_;
    FindingSort sortOrder_ = FindingSort::size;
    QString expandedSections_;
    bool skippedFullDiskAccess_ = false;
    int sidebarWidth_ = idealSidebarWidth;
};

} // namespace sorvane
