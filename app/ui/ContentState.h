#pragma once

// What the main window shows and what its toolbar offers, decided from the model: the
// permission screen, the scanning screen or the browser; the sidebar's selection and the
// detail column (the overview, the history or a category) that follows it 30 ms later; the window's
// title and subtitle; the Scan and Clean buttons; the expanded sidebar sections.

#include "CleanerModel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqml.h>

#include <functional>

namespace sorvane {

class ContentState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::CleanerModel* model READ model WRITE setModel NOTIFY modelChanged)
    // "permission", "scanning" or "browser".
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
    // "overview", "history" or a category identifier; "" for none.
    Q_PROPERTY(QString sidebarSelection READ sidebarSelection WRITE setSidebarSelection NOTIFY
                   sidebarSelectionChanged)
    Q_PROPERTY(QString shownSelection READ shownSelection NOTIFY shownSelectionChanged)
    // The detail column waits for the selection to settle.
    Q_PROPERTY(bool switching READ switching NOTIFY switchingChanged)
    // The category the detail column shows, or "" for the overview and the history.
    Q_PROPERTY(QString shownCategory READ shownCategory NOTIFY shownCategoryChanged)
    // What the detail column shows: "overview", "history" or "category".
    Q_PROPERTY(QString shownPage READ shownPage NOTIFY shownCategoryChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    // The subtitle without its reassurance that a scan cleans nothing, for a toolbar too
    // narrow for the whole of it.
    Q_PROPERTY(QString briefSubtitle READ briefSubtitle NOTIFY subtitleChanged)
    Q_PROPERTY(bool canScan READ canScan NOTIFY actionsChanged)
    Q_PROPERTY(bool canClean READ canClean NOTIFY actionsChanged)
    Q_PROPERTY(QString cleanLabel READ cleanLabel NOTIFY actionsChanged)
    Q_PROPERTY(QStringList expandedSections READ expandedSections NOTIFY expandedSectionsChanged)

public:
    explicit ContentState(QObject* parent = nullptr);

    CleanerModel* model() const { return model_; }
    void setModel(CleanerModel* model);

    QString screen() const;
    const QString& sidebarSelection() const { return sidebarSelection_; }
    void setSidebarSelection(const QString& selection);
    const QString& shownSelection() const { return shownSelection_; }
    bool switching() const { return sidebarSelection_ != shownSelection_; }
    QString shownCategory() const;
    QString shownPage() const;
    QString title() const;
    QString subtitle() const;
    QString subtitle(const QDateTime& now) const;
    QString briefSubtitle() const;
    bool canScan() const;
    bool canClean() const;
    QString cleanLabel() const;
    QStringList expandedSections() const;

    // How long the detail column waits after a change of the selection.
    static constexpr int switchDelayMs = 30;

    // The first scan, when the window first shows: none while permission is needed or a
    // report exists.
    Q_INVOKABLE void startFirstScan();
    // Starts the first scan once `window` has drawn its first frame (at once without a
    // window): a scan keeps every core busy, and the window must not wait for it to appear.
    Q_INVOKABLE void startFirstScanAfterFirstFrame(QQuickWindow* window);
    Q_INVOKABLE void scan();
    Q_INVOKABLE void clean();
    Q_INVOKABLE bool isExpanded(const QString& sectionTitle) const;
    Q_INVOKABLE void toggleSection(const QString& sectionTitle);

    // For tests: the clock the subtitle reads.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

Q_SIGNALS:
    void modelChanged();
    void screenChanged();
    void sidebarSelectionChanged();
    void shownSelectionChanged();
    void switchingChanged();
    void shownCategoryChanged();
    void titleChanged();
    void subtitleChanged();
    void actionsChanged();
    void expandedSectionsChanged();

private:
    void setShownSelection(const QString& selection);
    void followSelection(const QString& selection);
    const CategoryGroup* shownGroup() const;
    void groupsChanged();

    QPointer<CleanerModel> model_;
    QString sidebarSelection_ = QStringLiteral("overview");
    QString shownSelection_ = QStringLiteral("overview");
    QString lastShownCategory_;
    QString lastShownPage_;
    QString lastScreen_;
    QTimer subtitleClock_;
    std::function<QDateTime()> clock_;
};

} // namespace sorvane
