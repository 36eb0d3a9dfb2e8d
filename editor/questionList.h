// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of the question list: the numbers 1 to count, nothing stored per
// row, so a base of 100,000 questions fills the list at once.
#include <QAbstractListModel>

namespace editor {

class QuestionList : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int count() const { return count_; }
    // Adds the next number at the end.
    void appendEntry();
    // Removes the last number.
    void removeLastEntry();
    // Holds the numbers 1 to n.
    void reset(int n);

private:
    int count_ = 0;
};

} // namespace editor
