// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionList.h"

namespace editor {

// Serves the list from count_ alone: row r shows r + 1, so row 0 reads "1". Changes to count_
// stand between the matching begin and end calls, which attached views rely on to stay in step.
int QuestionList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

QVariant QuestionList::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count_)
        return {};
    return QString::number(index.row() + 1);
}

void QuestionList::appendEntry() {
    // First and last row are inclusive: with 3 entries the new row is 3.
    beginInsertRows({}, count_, count_);
    ++count_;
    endInsertRows();
}

void QuestionList::removeLastEntry() {
    if (count_ == 0)
        return;
    beginRemoveRows({}, count_ - 1, count_ - 1);
    --count_;
    endRemoveRows();
}

void QuestionList::reset(int n) {
    beginResetModel();
    count_ = n < 0 ? 0 : n;
    endResetModel();
}

} // namespace editor
