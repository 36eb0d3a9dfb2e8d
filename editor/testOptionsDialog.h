// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test settings dialog: the title, both time limits and the six display
// flags of the base, edited on the program-wide state. It is shown modally
// and works on the state only; the next save writes the values.
#include "editorState.h"

#include "desktop.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace editor {

class TestOptionsDialog : public QDialog {
public:
    TestOptionsDialog(EditorState& state, ui::Desktop& desktop, QWidget* parent = nullptr);

    // Fills cmb with the entries of an hour ("H") or minute/second ("M", "S")
    // list, "00" first, and selects "00".
    static void fillTimeList(QComboBox* cmb, const QString& val);

    void onOkClicked();
    void onCancelClicked();

private:
    void createControls();
    void nameForScreenReaders();
    void showState();
    std::array<std::string*, 6> timeParts();
    std::array<bool*, 6> flags();

    EditorState& state_;
    ui::Desktop& desktop_;
    QLabel* titleLabel_ = nullptr;
    QLineEdit* titleBox_ = nullptr;
    QGroupBox* timeFrame_ = nullptr;
    QGroupBox* flagsFrame_ = nullptr;
    std::array<QComboBox*, 6> timeBoxes_{};
    std::array<QCheckBox*, 6> flagBoxes_{};
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace editor
