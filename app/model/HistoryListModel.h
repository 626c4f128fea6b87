#pragma once

#include "HistoryItemListModel.h"
#include "KeyedListModel.h"

#include "platform/Date.h"

#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sorvane {

// The cleans on the History page, newest first: when each ran, which program ran it, what
// it freed and has in the Trash still, and its items as a list model of their own that lives as
// long as its row.
class HistoryListModel : public KeyedListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        CleanIdRole = Qt::UserRole + 1,
        DateTextRole,    // "3 March, 14:05"
        ProgramTextRole, // "App" or "Command line"
        FreedBytesRole,
        TrashedBytesRole, // in the Trash still: freed once it is emptied
        ItemCountRole,
        ItemsRole, // HistoryItemListModel*
    };
    Q_ENUM(Role)

    struct Clean {
        std::string id;
        QString dateText;
        std::string program; // "app" or "cli"
        std::int64_t freedBytes = 0;
        std::int64_t trashedBytes = 0;
        std::vector<HistoryItemListModel::Item> items;
    };

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(cleans_.size()); }
    // Cleans of the same ids keep their rows and their item models.
    void setCleans(std::vector<Clean> cleans);
    // The item model of a clean shown now, or nothing.
    HistoryItemListModel* itemsOf(const std::string& cleanID) const;

Q_SIGNALS:
    void countChanged();

private:
    struct Row {
        std::string id;
        QString dateText;
        QString programText;
        std::int64_t freedBytes = 0;
        std::int64_t trashedBytes = 0;
    };
    std::vector<Row> cleans_; // in the order of the latest keys
    std::map<std::string, HistoryItemListModel*> items_;
};

} // namespace sorvane
