#pragma once

#include "model/Exclusions.h"

#include <QAbstractListModel>
#include <QFileSystemWatcher>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <string>

namespace sorvane {

// The exclusions list for the app: its entries as a list model, followed as the file
// changes (the command line edits it too), adding and removing entries, and "Never Show
// This" for a finding's path with a few seconds to take it back. Each change made here
// is followed by `edited`, on which the model scans again. Lives on the main thread; the
// file is a few lines, read where it changes.
class ExclusionList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The file, shown from "~": "~/.config/sorvane/exclusions".
    Q_PROPERTY(QString file READ shownFile CONSTANT)
    // Why lines of the file were skipped.
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY warningsChanged)
    // The entry "Never Show This" added last, while it can still be taken back; "" after.
    Q_PROPERTY(QString undoable READ undoable NOTIFY undoableChanged)

public:
    enum Role {
        EntryRole = Qt::UserRole + 1, // as written in the file
        PatternRole,
        LineRole,
    };
    Q_ENUM(Role)

    // How long "Never Show This" can be taken back.
    static constexpr int undoMs = 8000;

    ExclusionList(std::filesystem::path file, std::string home, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(list_.rules().size()); }
    QString shownFile() const;
    QStringList warnings() const;
    const QString& undoable() const { return undoable_; }
    const Exclusions& list() const { return list_; }

    // Adds an entry (an absolute path, "~/…" or a pattern); gives "" or why it was not
    // added, as a sentence.
    Q_INVOKABLE QString add(const QString& entry);
    Q_INVOKABLE QString remove(const QString& entry);
    // Keeps a finding's path out from now on, undoable for undoMs.
    Q_INVOKABLE QString neverShow(const QString& path);
    // Takes back the last "Never Show This" while it is undoable.
    Q_INVOKABLE void undo();

Q_SIGNALS:
    void countChanged();
    void warningsChanged();
    void undoableChanged();
    // The list was changed from here.
    void edited();

private:
    void reload();
    void watch();
    void setUndoable(const QString& entry);

    std::filesystem::path file_;
    std::string home_;
    Exclusions list_;
    QFileSystemWatcher watcher_;
    QTimer undoTimer_;
    QString undoable_;
};

} // namespace sorvane
