// SPDX-License-Identifier: GPL-3.0-or-later
#include "testOptionsDialog.h"

#include "editorLog.h"
#include "keptText.h"
#include "namedDropDowns.h"
#include "placement.h"
#include "twips.h"
#include "windowText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace editor {

namespace {

// Builds the settings window of a base and copies values between its controls and the editor state
// it holds by reference. The constructor creates the controls, names them for screen readers and
// then loads the state into them. While the window is open, edits live in the controls alone: OK
// copies them back to the state, Cancel drops them. Loading and storing both go through
// timeParts() and flags(), whose pointers stand in the same order as the boxes, so one index means
// the same value in either direction.
constexpr int kTitleMaxLength = 100;
constexpr double kDialogFontPoints = 8.0;

// The order has to match flags(), since box i takes caption i and flag i: index 3, the wrong
// answers, goes with ShowFalseAnswers. Moving a caption alone would make its box switch another
// flag.
const char* const kCheckCaptions[6] = {
    "Показывать время",
    "Показывать время на вопрос",
    "Показывать время на тест",
    "Показывать количество неправильных ответов",
    "Показывать количество правильных ответов",
    "Показывать номер вопроса",
};

// The kind of each list: hours, minutes, seconds of the test, then of a question.
const char* const kListKinds[6] = {"H", "M", "S", "H", "M", "S"};

// The palette colour alone is not enough: a child widget paints its Window colour only when
// autoFillBackground is on.
void whiteBackground(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The position counts from the corner of w's parent, so a control inside a frame is placed
// relative to that frame.
void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(ui::twipsRect(left, top, width, height));
}

// A label sized to its text.
QLabel* label(QWidget* parent, const QString& name, const QString& text, double left, double top) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->adjustSize();
    l->move(ui::pixelsX(left), ui::pixelsY(top));
    return l;
}

} // namespace

// The order of the calls matters. The font is set before createControls() because labels are sized
// to their text in the font they inherit, and the controls must exist before
// nameForScreenReaders() and showState() use their pointers.
TestOptionsDialog::TestOptionsDialog(EditorState& state, ui::Desktop& desktop, QWidget* parent)
    : QDialog(parent), state_(state), desktop_(desktop) {
    setObjectName(QStringLiteral("frmTestOptions"));
    setWindowTitle(QStringLiteral("Настройка теста"));
    // A fixed tool window: no minimise or maximise box, no task bar entry.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(ui::twipsSize(4515, 5595));
    // The places are made for the classic 8-point dialog font; the longest
    // captions only fit in it.
    QFont small = font();
    small.setPointSizeF(kDialogFontPoints);
    setFont(small);
    nameDropDownsForReaders();
    createControls();
    nameForScreenReaders();
    ui::centreWindow(*this);
    showState();
}

void TestOptionsDialog::createControls() {
    titleLabel_ = new QLabel(QStringLiteral("Название базы:"), this);
    titleLabel_->setObjectName(QStringLiteral("Label2"));
    place(titleLabel_, 120, 120, 1335, 255);
    titleBox_ = new QLineEdit(this);
    titleBox_->setObjectName(QStringLiteral("Text1"));
    titleBox_->setMaxLength(kTitleMaxLength);
    ui::keepBaseTextOnly(*titleBox_, [this](const QString& reason) {
        qCWarning(lcEditor).noquote() << "the title refused an edit:" << reason;
        desktop_.message(this, reason, ui::Icon::Warning);
    });
    place(titleBox_, 1560, 120, 2655, 285);

    timeFrame_ = new QGroupBox(QStringLiteral("Время"), this);
    timeFrame_->setObjectName(QStringLiteral("Frame1"));
    place(timeFrame_, 120, 600, 4335, 1335);
    // Both labels bear the object name Label1; the index property is what tells them apart when
    // nameForScreenReaders() looks them up.
    label(timeFrame_, QStringLiteral("Label1"), QStringLiteral("на тест:"), 120, 360)
        ->setProperty("index", 0);
    label(timeFrame_, QStringLiteral("Label1"), QStringLiteral("на вопрос:"), 120, 840)
        ->setProperty("index", 1);
    for (int i = 0; i < 6; ++i) {
        auto* c = new QComboBox(timeFrame_);
        c->setObjectName(QStringLiteral("Combo%1").arg(i + 1));
        c->setEditable(false);
        // Boxes 0 to 2 form the upper row and 3 to 5 the lower, with i % 3 as the column: box 4
        // lands at left 2160 + 600 = 2760, top 840.
        place(c, 2160 + 600 * (i % 3), i < 3 ? 360 : 840, 615, 315);
        timeBoxes_[i] = c;
    }

    flagsFrame_ = new QGroupBox(this);
    flagsFrame_->setObjectName(QStringLiteral("Frame2"));
    whiteBackground(flagsFrame_);
    // The style's own group-box panel is tinted grey over any background.
    flagsFrame_->setStyleSheet(
        QStringLiteral("QGroupBox#Frame2 { background: white; border: 1px solid palette(mid); }"
                       "QGroupBox#Frame2 QCheckBox { background: white; }"));
    // This frame starts above the lower edge of timeFrame_ (600 + 1335 = 1935) and covers that
    // strip, because a sibling created later is stacked on top.
    place(flagsFrame_, 120, 1800, 4335, 3255);
    for (int i = 0; i < 6; ++i) {
        auto* c = new QCheckBox(QString::fromUtf8(kCheckCaptions[i]), flagsFrame_);
        c->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        whiteBackground(c);
        place(c, 120, 240 + 480 * i, 4095, 495);
        ui::shrinkToFit(c);
        flagBoxes_[i] = c;
    }
    // The six alike: each in the font the longest caption fits in.
    QFont smallest = flagBoxes_[0]->font();
    // Sizes are compared in points; a font set in pixels reports -1 here and would win the
    // comparison.
    for (QCheckBox* c : flagBoxes_)
        if (c->font().pointSizeF() < smallest.pointSizeF())
            smallest = c->font();
    for (QCheckBox* c : flagBoxes_)
        c->setFont(smallest);

    okButton_ = new QPushButton(QStringLiteral("ОК"), this);
    okButton_->setObjectName(QStringLiteral("cmdOK"));
    place(okButton_, 2280, 5160, 1095, 375);
    cancelButton_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton_->setObjectName(QStringLiteral("cmdCancel"));
    place(cancelButton_, 3360, 5160, 1095, 375);
    connect(okButton_, &QPushButton::clicked, this, &TestOptionsDialog::onOkClicked);
    connect(cancelButton_, &QPushButton::clicked, this, &TestOptionsDialog::onCancelClicked);
}

void TestOptionsDialog::nameForScreenReaders() {
    titleLabel_->setBuddy(titleBox_);
    titleBox_->setAccessibleName(QStringLiteral("Название базы"));
    const QList<QLabel*> labels = timeFrame_->findChildren<QLabel*>(QStringLiteral("Label1"));
    // Each row label leads to the hour box of its row: index 0 gives box 0, index 1 gives box 3.
    for (QLabel* l : labels)
        l->setBuddy(timeBoxes_[static_cast<std::size_t>(l->property("index").toInt()) * 3]);
    const char* const parts[] = {"Часы", "Минуты", "Секунды"};
    for (std::size_t i = 0; i < timeBoxes_.size(); ++i)
        timeBoxes_[i]->setAccessibleName(
            QString::fromUtf8(parts[i % 3]) +
            (i < 3 ? QStringLiteral(" на тест") : QStringLiteral(" на вопрос")));
    okButton_->setAccessibleName(QStringLiteral("ОК"));
    cancelButton_->setAccessibleName(QStringLiteral("Отмена"));
}

// Entries are appended without clearing cmb, so a second call on the same box would double its
// list. Any other kind adds nothing, and an empty box ends with no selection.
void TestOptionsDialog::fillTimeList(QComboBox* cmb, const QString& val) {
    int count = 0;
    if (val == QLatin1String("H"))
        count = 24;
    else if (val == QLatin1String("M") || val == QLatin1String("S"))
        count = 60;
    // Two digits with a leading zero, so 7 becomes "07", the form showState() searches for.
    for (int i = 0; i < count; ++i)
        cmb->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    cmb->setCurrentIndex(cmb->findText(QStringLiteral("00")));
}

// Hours, minutes and seconds of the test, then of a question, the order of timeBoxes_ and
// kListKinds. The pointers lead into state_, so writing through them changes the state at once.
std::array<std::string*, 6> TestOptionsDialog::timeParts() {
    return {&state_.TestHours,     &state_.TestMinutes,     &state_.TestSeconds,
            &state_.QuestionHours, &state_.QuestionMinutes, &state_.QuestionSeconds};
}

// Pointers into state_ in the order of kCheckCaptions.
std::array<bool*, 6> TestOptionsDialog::flags() {
    return {&state_.DisplayFlags.ShowTime,         &state_.DisplayFlags.ShowQuestionTime,
            &state_.DisplayFlags.ShowQuestionTest, &state_.DisplayFlags.ShowFalseAnswers,
            &state_.DisplayFlags.ShowTrueAnswers,  &state_.DisplayFlags.ShowNum};
}

void TestOptionsDialog::showState() {
    for (int i = 0; i < 6; ++i)
        fillTimeList(timeBoxes_[i], QString::fromLatin1(kListKinds[i]));
    // A stored part that is no entry of its list (a hand-edited base) leaves
    // the list without a selection; OK then keeps the part as it is.
    const auto parts = timeParts();
    // This replaces the "00" that fillTimeList() selected. The whole text must match: "07" selects
    // entry 7, while "7" finds nothing and gives -1.
    for (int i = 0; i < 6; ++i)
        timeBoxes_[i]->setCurrentIndex(timeBoxes_[i]->findText(ui::fromCp1251(*parts[i])));
    const QString title = ui::fromCp1251(state_.BaseTitle);
    // The limit is on typing; a longer title from a file is shown whole.
    titleBox_->setMaxLength(std::max(kTitleMaxLength, static_cast<int>(title.size())));
    // Set after the limit is raised, because QLineEdit cuts a text longer than its maximum length.
    // A title of 130 characters raises the limit to 130; one of 40 leaves it at 100.
    titleBox_->setText(title);
    const auto f = flags();
    for (int i = 0; i < 6; ++i)
        flagBoxes_[i]->setChecked(*f[i]);
}

// All values are stored before accept() closes the dialog, so code that runs after it sees the new
// state.
void TestOptionsDialog::onOkClicked() {
    const auto f = flags();
    for (int i = 0; i < 6; ++i)
        *f[i] = flagBoxes_[i]->checkState() == Qt::Checked;
    const auto parts = timeParts();
    for (int i = 0; i < 6; ++i)
        if (timeBoxes_[i]->currentIndex() >= 0)
            *parts[i] = ui::toCp1251(timeBoxes_[i]->currentText());
    // An untouched title keeps its bytes, even those no window text can carry.
    if (titleBox_->text() != ui::fromCp1251(state_.BaseTitle))
        state_.BaseTitle = ui::toCp1251(titleBox_->text());
    accept();
}

// Nothing needs undoing, as the state is written in onOkClicked() alone.
void TestOptionsDialog::onCancelClicked() {
    reject();
}

} // namespace editor
