/*
 * Runs the calculator page. Before the page is made, the nineteen values live in m_values; once
 * page() makes it, they live in the widgets, and CalcText and SetCalcText pick between the two by
 * madePage(). One CalcEvents filter sits on every box and on each combo's line edit: it routes
 * focus, keys, input-method and middle-click events of inputs 1..9 to calcChange and
 * calcTextBoxKeyDown, so text changes only through the calculator's edit rules. UpdateCalculator
 * feeds the inputs to UpdateCalculatorValues and writes its results into boxes 10..19. LoadValues
 * must run before SaveValues writes anything.
 */
#include "app/tools/calculatorcontroller.h"

#include "app/captions.h"
#include "app/featureframe.h"
#include "app/pageform.h"
#include "platform/inifile.h"
#include "platform/texts.h"
#include "tools/calculator.h"
#include "ui_calculatorpage.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>
#include <iterator>

namespace
{

// The lang.ini section where LoadValues and SaveValues keep the keys cacl1..cacl19.
const QString kCommon = QStringLiteral("common");
// The index of a cell voltage combo's entry whose line edit accepts typing; calcTextBoxKeyDown
// compares currentIndex() with it.
constexpr int kOtherEntry = 4;

// The values of boxes 1..19 before the user has stored any.
const char *const kCalcDefaults[kCalcBoxes] = {
    "2300",  "153",  "16",   "4",    "740",           "12",    "3.3V",     "3.6V", "2.7V", "39.6V", "42.2V",
    "32.4V", "3064", "3343", "2507", "Governor_High", "77.5%", "21993.75", "87975"};

// Keys that move the caret or the selection, change the combo's entry or leave the box.
bool movesOnly(const QKeyEvent *key)
{
    // These keys, Select All and Copy are left to the widget; any other key in an input box goes
    // to calcTextBoxKeyDown and is swallowed.
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        return true;
    default:
        return key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy);
    }
}

// A single filter for all boxes: returning true keeps the event from the widget. Boxes 1..9 are
// the inputs, while 10..19 only show results and get their events unchanged.
class CalcEvents : public QObject
{
public:
    CalcEvents(CalculatorController &calculator, FeatureFrame &frame)
        : m_calculator(calculator), m_frame(frame)
    {
        setObjectName(QStringLiteral("calcEvents"));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Closing the window moves the focus out of a box: once the window has saved its
        // state, nothing is handled.
        if (m_frame.closing())
            return false;
        const int n = m_calculator.BoxNumber(watched);
        // For a combo's line edit, the frame and the controller work on the combo itself.
        QObject *box = qobject_cast<QComboBox *>(watched->parent()) ? watched->parent() : watched;
        switch (event->type()) {
        case QEvent::FocusIn:
            // The frame is told, but the event is not consumed, so the widget still takes the
            // focus.
            m_frame.controlFocused(box);
            return false;
        case QEvent::FocusOut:
            // Opening the combo's list is no leaving.
            if (n <= 9 && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                m_calculator.calcChange(box);
            return false;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (n > 9 || movesOnly(key))
                return false;
            int code = key->key();
            const QString text = key->text();
            // The first character of the key's text, or a null QChar for keys such as Backspace
            // that have none. Returning true stops the widget from inserting the text itself.
            m_calculator.calcTextBoxKeyDown(box, code, text.isEmpty() ? QChar() : text[0]);
            return true;
        }
        case QEvent::InputMethod:
            // Input-method composition is blocked in the inputs, as ConnectBoxes also does by
            // attribute.
            return n <= 9;
        case QEvent::MouseButtonRelease: // a middle click pastes the selection
            // Swallowing the release stops the selection paste from putting text into an input box
            // outside calcTextBoxKeyDown.
            return n <= 9 && static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton;
        default:
            return false;
        }
    }

private:
    CalculatorController &m_calculator;
    FeatureFrame &m_frame;
};

// Sets only the palette's Text role from an ARGB value; update() repaints the box with it.
void setBoxColour(QLineEdit *box, QRgb argb)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, QColor::fromRgba(argb)); // the head boxes are disabled
    box->setPalette(palette);
    box->update();
}

} // namespace

// Nothing is built here; the page's widgets appear on the first call of page().
CalculatorController::CalculatorController(FeatureFrame &frame, QWidget *pageArea)
    : m_frame(frame), m_page(std::make_unique<PageForm<Ui::CalculatorPage>>(pageArea))
{
}

CalculatorController::~CalculatorController() = default;

QWidget *CalculatorController::page()
{
    // The callback fills m_boxes first, because SetCalcText writes through it once the page
    // exists. Then the kept values move into the boxes, the filter is installed and the captions
    // are set.
    return m_page->page([this] {
        const Ui::CalculatorPage &ui = *m_page->ui();
        m_boxes = {ui.calcTextBox1,  ui.calcTextBox2,  ui.calcTextBox3,  ui.calcTextBox4,  ui.calcTextBox5,
                   ui.calcTextBox6,  ui.calcTextBox7,  ui.calcTextBox8,  ui.calcTextBox9,  ui.calcTextBox10,
                   ui.calcTextBox11, ui.calcTextBox12, ui.calcTextBox13, ui.calcTextBox14, ui.calcTextBox15,
                   ui.calcTextBox16, ui.calcTextBox17, ui.calcTextBox18, ui.calcTextBox19};
        // The boxes take over the values.
        for (int n = 1; n <= kCalcBoxes; ++n)
            SetCalcText(n, m_values[size_t(n - 1)]);
        ConnectBoxes();
        ApplyLanguage();
    });
}

Ui::CalculatorPage &CalculatorController::form()
{
    // page() makes sure the form exists before it is dereferenced.
    page();
    return *m_page->ui();
}

QWidget *CalculatorController::madePage() const
{
    // Null until the page is made; CalcText, SetCalcText, BoxNumber and ApplyLanguage choose their
    // path by it.
    return m_page->widget();
}

void CalculatorController::ApplyLanguage()
{
    // Does nothing before the page exists; page() calls this again when it makes the page, so an
    // earlier language change is not lost.
    if (QWidget *shown = madePage())
        ApplyCaptions(shown, m_frame.texts());
}

void CalculatorController::Calculate()
{
    // The page must exist first, because UpdateCalculator returns at once without a form.
    page();
    UpdateCalculator();
}

void CalculatorController::ConnectBoxes()
{
    // The controller owns the filter; it is also the context of the activated connections, which
    // end with it.
    m_events = std::make_unique<CalcEvents>(*this, m_frame);
    QObject *events = m_events.get();
    for (int n = 1; n <= kCalcBoxes; ++n) {
        QWidget *box = m_boxes[size_t(n - 1)];
        box->installEventFilter(events);
        if (n <= 9)
            box->setAttribute(Qt::WA_InputMethodEnabled, false);
        if (auto *combo = qobject_cast<QComboBox *>(box)) {
            combo->lineEdit()->installEventFilter(events);
            combo->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
            // With no context menu and no drops, neither Paste nor dragging can put text into the
            // combo's line edit.
            combo->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
            combo->lineEdit()->setAcceptDrops(false);
            // activated fires only on a user's choice, not on setEditText, so the recomputation's
            // own writes do not loop back here.
            QObject::connect(combo, &QComboBox::activated, events,
                             [this, combo] { calcTextBoxChange(combo); });
        }
    }
}

int CalculatorController::BoxNumber(const QObject *o) const
{
    // A line edit inside a combo counts as that combo.
    if (o && qobject_cast<const QLineEdit *>(o) && qobject_cast<const QComboBox *>(o->parent()))
        o = o->parent();
    if (!o || !madePage())
        return 0;
    const auto box = std::find(m_boxes.cbegin(), m_boxes.cend(), o);
    // The position plus one: the third entry of m_boxes gives 3.
    return box == m_boxes.cend() ? 0 : int(box - m_boxes.cbegin()) + 1;
}

QString CalculatorController::CalcText(int n) const
{
    // Out of range gives an empty text, and SetCalcText ignores it.
    if (n < 1 || n > kCalcBoxes)
        return QString();
    if (!madePage())
        return m_values[size_t(n - 1)];
    const QWidget *box = m_boxes[size_t(n - 1)];
    if (const auto *combo = qobject_cast<const QComboBox *>(box))
        return combo->currentText();
    if (const auto *edit = qobject_cast<const QLineEdit *>(box))
        return edit->text();
    return QString();
}

void CalculatorController::SetCalcText(int n, const QString &text)
{
    if (n < 1 || n > kCalcBoxes)
        return;
    if (!madePage()) {
        m_values[size_t(n - 1)] = text;
        return;
    }
    QWidget *box = m_boxes[size_t(n - 1)];
    // setEditText changes the combo's shown text but leaves the chosen entry as it is.
    if (auto *combo = qobject_cast<QComboBox *>(box))
        combo->setEditText(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(box))
        edit->setText(text);
}

void CalculatorController::UpdateCalculator()
{
    const Ui::CalculatorPage *ui = m_page->ui();
    // The form is null until the page is made.
    if (!ui)
        return; // computed when the page comes into view
    std::array<QString, kCalcInputBoxes> inputs;
    for (int n = 1; n <= kCalcInputBoxes; ++n)
        inputs[size_t(n - 1)] = CalcText(n);
    const CalcResult result = UpdateCalculatorValues(inputs);
    // Boxes 1 to 7 have a caption of their own; the other cell voltages go by their number.
    const QLabel *const captions[] = {ui->calcLabel1, ui->calcLabel2, ui->calcLabel3, ui->calcLabel4,
                                      ui->calcLabel5, ui->calcLabel6, ui->calcLabel7};
    auto caption = [&captions](int n) {
        // For example, n = 8 has no label of its own and is named "8".
        return n >= 1 && n <= int(std::size(captions)) ? captions[n - 1]->text() : QString::number(n);
    };
    // A nonzero unreadableBox stops the update here: only the message changes, and every box keeps
    // its text.
    if (result.unreadableBox) {
        // Only a stored value can be no number; the page keeps what it shows.
        ui->calcMessage->setText(
            m_frame.texts()
                .CommonText(QStringLiteral("Calc_no_number"), QStringLiteral("%1: \"%2\" is not a number."))
                .arg(caption(result.unreadableBox), inputs[size_t(result.unreadableBox - 1)]));
        return;
    }
    // The two speeds are always written; the other results only when the recomputation gives them.
    SetCalcText(18, result.motorSpeed);
    SetCalcText(19, result.electricalSpeed);
    // What the recomputation leaves out keeps the text its box shows.
    const auto show = [this](int n, const std::optional<QString> &text) {
        if (text)
            SetCalcText(n, *text);
    };
    show(16, result.governorRange);
    show(17, result.throttle);
    // Column c pairs input box 7+c with pack box 10+c and head box 13+c; for c = 1 these are boxes
    // 8, 11 and 14, the head being m_boxes[13].
    for (int c = 0; c < 3; ++c) {
        const CalcColumn &column = result.columns[size_t(c)];
        // Written back only when the calculator changed it, for example the "Other" entry's text
        // turned into "0V".
        if (column.cellVoltage != inputs[size_t(6 + c)])
            SetCalcText(7 + c, column.cellVoltage);
        show(10 + c, column.pack);
        show(13 + c, column.head);
        auto *head = qobject_cast<QLineEdit *>(m_boxes[size_t(12 + c)]);
        // The colour changes only when a head value was computed: red when it is below the desired
        // one, black otherwise.
        if (head && column.head)
            setBoxColour(head, column.headBelowDesired ? 0xFFFF0000 : 0xFF000000);
    }
    QStringList notes;
    // One line for each refused box; an empty list clears any earlier message.
    for (int n : result.refusedBoxes)
        notes << m_frame.texts()
                     .CommonText(QStringLiteral("Calc_above_zero"), QStringLiteral("%1 must be above 0."))
                     .arg(caption(n));
    ui->calcMessage->setText(notes.join(QLatin1Char('\n')));
}

void CalculatorController::calcChange(QObject *sender)
{
    const int n = BoxNumber(sender);
    // Only the inputs are normalised.
    if (n < 1 || n > 9)
        return;
    const QString text = CalcText(n);
    // Boxes 1..6 hold whole numbers and 7..9 cell voltages; the text is written back only if
    // leaving changed it, and the results are recomputed either way.
    const QString left = n <= 6 ? LeaveWholeBox(text) : LeaveVoltageBox(text);
    if (left != text)
        SetCalcText(n, left);
    UpdateCalculator();
}

void CalculatorController::calcTextBoxKeyDown(QObject *sender, int &key, QChar keyChar)
{
    const int n = BoxNumber(sender);
    QLineEdit *edit = nullptr;
    // Boxes 1..6 arrive as their line edit, boxes 7..9 as the combo that the filter passes on.
    if (n >= 1 && n <= 6) {
        edit = qobject_cast<QLineEdit *>(sender);
    } else if (n >= 7 && n <= 9) {
        auto *combo = qobject_cast<QComboBox *>(sender);
        // The combos take typing only while their entry "Other" is chosen.
        if (combo && combo->currentIndex() == kOtherEntry)
            edit = combo->lineEdit();
    }
    if (!edit)
        return;
    CalcEdit state;
    state.text = edit->text();
    state.caret = edit->cursorPosition();
    // Without a selection the selection starts at the caret with length 0: caret 3 in "2300" gives
    // start 3, length 0.
    state.selectionStart = edit->hasSelectedText() ? edit->selectionStart() : state.caret;
    state.selectionLength = edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
    QChar digit;
    const CalcKey typed = CalcKeyOf(key, keyChar, &digit);
    const bool handled = n <= 6 ? EditWholeBox(state, typed, digit) : EditVoltageBox(state, typed, digit);
    // Zeroed even when the edit rules refuse the key: the filter swallows the event anyway.
    key = 0;
    // An unchanged text is not set again, so the caret and the selection stay where they are.
    if (!handled || state.text == edit->text())
        return;
    edit->setText(state.text);
    edit->setCursorPosition(state.caret);
    // A number box's text change recomputes at once; a cell voltage when it is left.
    if (n <= 6)
        calcChange(sender);
}

void CalculatorController::calcTextBoxChange(QObject *sender)
{
    auto *combo = qobject_cast<QComboBox *>(sender);
    if (!combo)
        return;
    // "Other" keeps the entry's own text, which the recomputation turns into "0V".
    const QString volts = CellVoltageOfEntry(combo->currentIndex());
    if (!volts.isEmpty())
        combo->setEditText(volts);
    UpdateCalculator();
}

void CalculatorController::LoadValues(const IniFile &ini)
{
    // A missing key takes its default: cacl1 becomes "2300".
    for (int n = 1; n <= kCalcBoxes; ++n)
        SetCalcText(n, ini.readString(kCommon, QStringLiteral("cacl%1").arg(n),
                                      QString::fromLatin1(kCalcDefaults[n - 1])));
    // SaveValues writes nothing until this flag is set.
    m_valuesLoaded = true;
}

void CalculatorController::SaveValues(IniFile &ini) const
{
    if (!m_valuesLoaded)
        return;
    for (int n = 1; n <= kCalcBoxes; ++n)
        ini.writeString(kCommon, QStringLiteral("cacl%1").arg(n), CalcText(n));
}
