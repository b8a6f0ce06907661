/*
 * Builds the parameter pages from the model held by the pages controller. It first replaces the
 * page layouts, which removes every row of the previous build, and derives fresh page values from
 * the model. Then, for each page, it reads the group list into group boxes and rows, with each
 * row's controls tagged with their parameter index and wired back to the page values. The profile
 * row is placed once, on the first page. Navigation items are then sorted into the shown and
 * waiting lists, and the add-on boxes are filled.
 */
#include "app/pages/pagebuilder.h"

#include "app/featureframe.h"
#include "app/navlist.h"
#include "app/pages/pagescontroller.h"
#include "link/deviceidentity.h"
#include "link/devicesession.h"
#include "pages/addonboxes.h"
#include "pages/linkrules.h"
#include "pages/modelloader.h"
#include "pages/pagecodec.h"
#include "pages/pagevalues.h"
#include "platform/tag.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolTip>
#include <QValidator>
#include <algorithm>

namespace
{

// Row r puts its controls at kControlY + 40·r and its label 3 units lower; row 2, for example, has
// its control at y 102 and its label at 105.
constexpr int kRowPitch = 40;
constexpr int kControlY = 22;
constexpr int kLabelY = 25;
// The tag given to the profile row's controls, where parameter rows carry their index.
constexpr int kSiteTag = 99;

// Only the width is set by the caller; the height follows the widget's size hint.
void place(QWidget *widget, int x, int y, int width)
{
    widget->setGeometry(x, y, width, widget->sizeHint().height());
}

// The label is 270 units wide, so a control placed at x0 + 270 begins where the label ends.
QLabel *rowLabel(QWidget *container, const QString &name, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, container);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(12);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    place(label, x, y, 270);
    return label;
}

// Refuses what the controller's name field cannot store, so the box shows only what a write
// keeps; the length is held by the box's maximum.
class ProfileNameValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Each character is tested with ProfileNameHolds, so an empty input is Acceptable. A single
    // refused character makes the whole input Invalid, and the line edit then rejects the
    // keystroke and emits inputRejected.
    State validate(QString &input, int &) const override
    {
        return std::all_of(input.begin(), input.end(), ProfileNameHolds) ? Acceptable : Invalid;
    }
};

} // namespace

void PageBuilder::report(const UserText &text)
{
    // The text is put into the page language and goes to the log only.
    m_pages.FFrame.message(m_pages.FTexts.say(text), smLog);
}

void PageBuilder::build(bool fillFollows)
{
    m_language = m_pages.FTexts.language();
    // The Show button goes with the old layouts.
    m_pages.FShowButton = nullptr;
    // The old button was a child of an old layout, which is deleted here, so the pointer is
    // cleared first.
    recreateLayouts();

    const VERSION &m = m_pages.FVersion;
    UserTexts problems;
    m_pages.FPageValues = InitialPageValues(m, m_language, &problems);
    for (const UserText &problem : problems)
        report(problem);
    bool profilePlaced = false;
    // The page count is clamped: a negative count builds no page, and a count above kMaxPages
    // stops at kMaxPages. profilePlaced is shared across pages so the profile row is placed at
    // most once.
    for (int p = 0; p < qBound(0, m.tab, kMaxPages); ++p)
        buildPage(p, profilePlaced);
    // With no fill to follow, the rules run here so that the hidden, disabled and forced states
    // match the model's defaults.
    if (!fillFollows)
        LinkRuleRunner(m, m_pages.FPageValues).applyAll();
    updateNavigation();
    fillAddonBoxes();
    if (!fillFollows)
        m_pages.ShowPageValues();
}

void PageBuilder::recreateLayouts()
{
    QWidget *area = m_pages.FWidgets.pageArea;
    PageControls &controls = m_pages.FControls;
    // The old layout pointers are copied before the reset empties them. Deleting a layout also
    // deletes every row created inside it.
    const auto old = controls.layouts;
    // The rows of the old layouts go with them.
    controls = PageControls();
    for (size_t p = 0; p < controls.layouts.size(); ++p) {
        delete old[p];
        auto *layout = new QWidget(area);
        // Names start at tabLayout2, matching the navigation items, which number the pages from 2.
        layout->setObjectName(QStringLiteral("tabLayout%1").arg(p + 2));
        // Each layout covers the whole page area and stays hidden until it is chosen.
        layout->setGeometry(area->rect());
        layout->hide();
        controls.layouts[p] = layout;
    }
}

void PageBuilder::buildPage(int p, bool &profilePlaced)
{
    const VERSION &m = m_pages.FVersion;
    const TTabPage &page = m.tabs[size_t(p)];
    if (NavItem *nav = m_pages.FFrame.navigationItem(p + 2)) {
        nav->label()->setText(ByLanguage(m_language, page._cname, page._ename, page._dname, page._jname));
        m_pages.FFrame.loadImage(nav->image(), page._icon);
    }
    QWidget *layout = m_pages.FControls.layouts[size_t(p)];
    QWidget *container = layout;
    QGroupBox *box = nullptr;
    // Where the next group box may begin (minus its 8 units of margin).
    int runningY = 0;
    int row = 0;

    int bad = 0;
    // Entries that are not parameter indexes are counted in bad and left out of the list.
    const QList<GroupEntry> entries = ParseGroupList(page._group, &bad);
    if (bad > 0)
        report({"model_page_entries",
                "Page %1 lists %2 entries that are no parameter index; they are passed over.",
                {QString::number(p + 1), QString::number(bad)}});
    for (const GroupEntry &e : entries) {
        // A group box becomes the container for the rows that follow, and row numbering restarts
        // at 0 inside it. The box starts 20 high and grows by one row pitch per row.
        if (e.groupBox) {
            // The caption is the symbol font's "v", the same glyph in Unicode; a symbol font on
            // the box would pass on to every row inside it.
            box = new QGroupBox(QString(QChar(0x2756)), layout);
            box->setGeometry(9, runningY + 8, 620, 20);
            container = box;
            row = 0;
            continue;
        }
        const int k = e.index;
        // An index outside the model's clamped item count is skipped without a report.
        if (k < 0 || k >= qBound(0, m.item, kMaxItems))
            continue;
        // Rows inside a box sit 10 units from the box's edge; rows before the first box sit 25
        // from the layout's edge.
        const int x0 = box ? 10 : 25;
        const bool hidden = m.items[size_t(k)]._mode == imHidden;
        // The profile row takes the first two row positions, so the first parameter on that page
        // is placed at row 2. This check comes before the hidden test, so the profile row is
        // placed even when the first entry is hidden.
        if (p == 0 && row == 0 && m.tab > 0 && m.site._enabled && !profilePlaced) {
            placeProfileRow(container, 0, x0);
            profilePlaced = true;
            row = 2;
            if (box)
                box->resize(box->width(), box->height() + 2 * kRowPitch);
        }
        if (hidden)
            continue; // kind 7 has no row and leaves no gap
        placeParameterRow(container, row, x0, k);
        ++row;
        if (box)
            box->resize(box->width(), box->height() + kRowPitch);
        // Inside a box, the next box may start 12 below it. For example, a box at y 8 holding 3
        // rows is 140 high, which gives 160. Before any box, 2 rows give 40·2 + 14 = 94.
        runningY = box ? box->y() + box->height() + 12 : kRowPitch * row + 14;
    }
}

void PageBuilder::placeProfileRow(QWidget *container, int r, int x0)
{
    const PageValues &values = m_pages.FPageValues;
    rowLabel(container, QStringLiteral("lMode"),
             m_pages.FTexts.CommonText(QStringLiteral("Mode"), QStringLiteral("Profile")), x0,
             kLabelY + kRowPitch * r);

    auto *combo = new QComboBox(container);
    combo->setObjectName(QStringLiteral("cbMode"));
    m_pages.FControls.profile = combo;
    combo->addItems(values.profiles);
    combo->setCurrentIndex(values.profile);
    place(combo, x0 + 180, kControlY + kRowPitch * r, 200);
    SetTag(combo, kSiteTag);
    // The connection lives in the combo's context, so it ends when the combo is deleted.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [pages = &m_pages, combo] { pages->itemChange(combo); });
    combo->installEventFilter(m_pages.FPageEvents);

    auto *name = new QLineEdit(container);
    name->setObjectName(QStringLiteral("eName"));
    m_pages.FControls.profileName = name;
    place(name, x0 + 400, kControlY + kRowPitch * r, 200);
    SetTag(name, kSiteTag);
    // The name field of the image holds 15 bytes, one per character: typing stops at the
    // last, and a character it cannot store is refused with a hint.
    name->setMaxLength(kProfileNameBytes);
    name->setValidator(new ProfileNameValidator(name));
    const QString hint = m_pages.FTexts.CommonText(
        QStringLiteral("name_hint"), QStringLiteral("A profile name holds at most 15 characters, "
                                                    "Western European letters only."));
    // The hint appears just below the field, at its lower left corner.
    QObject::connect(name, &QLineEdit::inputRejected, name, [name, hint] {
        QToolTip::showText(name->mapToGlobal(QPoint(0, name->height())), hint, name);
    });
    // Each edit goes into the page values at once, not only when the settings are written.
    QObject::connect(name, &QLineEdit::textChanged, name,
                     [pages = &m_pages](const QString &text) { pages->FPageValues.setProfileName(text); });
    name->installEventFilter(m_pages.FPageEvents);
}

void PageBuilder::placeParameterRow(QWidget *container, int r, int x0, int k)
{
    const ITEM &it = m_pages.FVersion.items[size_t(k)];
    const PageValue &v = m_pages.FPageValues.items[size_t(k)];
    const int mode = it._mode;
    if (mode == imHidden)
        return;
    const int y = kControlY + kRowPitch * r;
    QObject *events = m_pages.FPageEvents;
    ItemControls &row = m_pages.FControls.items[size_t(k)];
    auto *label = rowLabel(container, QStringLiteral("lItem%1").arg(k),
                           ByLanguage(m_language, it._cname, it._ename, it._dname, it._jname), x0,
                           kLabelY + kRowPitch * r);
    SetTag(label, k);
    row.label = label;

    if (ModeHasCombo(mode)) {
        auto *combo = new QComboBox(container);
        combo->setObjectName(QStringLiteral("cbItem%1").arg(k));
        row.combo = combo;
        combo->addItems(v.options);
        combo->setCurrentIndex(v.option);
        // With a spin box following at x0 + 520, the combo is 250 wide; otherwise it is 330 wide
        // and reaches x0 + 600.
        place(combo, x0 + 270, y, ModeHasSpin(mode) ? 250 : 330);
        SetTag(combo, k);
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                         [pages = &m_pages, combo] { pages->itemChange(combo); });
        combo->installEventFilter(events);
    }

    const QString second = QStringLiteral("eItem%1").arg(k);
    if (ModeHasSpin(mode)) {
        auto *spin = new QDoubleSpinBox(container);
        spin->setObjectName(second);
        row.companion = spin;
        QFont font = spin->font();
        font.setPixelSize(10);
        spin->setFont(font);
        const QString unit = ByLanguage(m_language, it._cunit, it._eunit, it._dunit, it._junit);
        if (!unit.isEmpty())
            spin->setSuffix(QLatin1Char(' ') + unit);
        // imComboTenths shows one decimal and steps by 0.1; all other spin modes step by whole
        // units.
        spin->setDecimals(mode == imComboTenths ? 1 : 0);
        spin->setSingleStep(mode == imComboTenths ? 0.1 : 1);
        spin->setRange(v.minimum, v.maximum);
        spin->setValue(v.number);
        place(spin, x0 + 520, y, 80);
        SetTag(spin, k);
        spin->setEnabled(false);
        QObject::connect(spin, &QDoubleSpinBox::valueChanged, spin,
                         [pages = &m_pages, k](double value) { pages->FPageValues.setNumber(k, value); });
        spin->installEventFilter(events);
    } else if (ModeIsTrack(mode)) {
        // The bar's positions are the values it offers, in order.
        auto *track = new QSlider(Qt::Horizontal, container);
        track->setObjectName(second);
        row.companion = track;
        // With 5 steps the bar runs from 0 to 4; an empty step list gives the range 0 to 0.
        track->setRange(0, qMax(0, int(v.steps.size()) - 1));
        track->setTickInterval(1);
        track->setTickPosition(QSlider::TicksBelow);
        track->setPageStep(1);
        place(track, x0 + 270, y, 250);
        SetTag(track, k);
        // This label shows the number of the step that is chosen on the bar.
        auto *value = new QLabel(container);
        value->setObjectName(QStringLiteral("leItem%1").arg(k));
        row.trackValue = value;
        value->setAlignment(Qt::AlignCenter);
        place(value, x0 + 520, y, 80);
        SetTag(value, k);
        QObject::connect(track, &QSlider::valueChanged, track,
                         [pages = &m_pages, track] { pages->itemChange(track); });
        track->installEventFilter(events);
    } else if (mode == imDisplay) {
        auto *box = new QLineEdit(container);
        box->setObjectName(second);
        row.companion = box;
        box->setReadOnly(true);
        place(box, x0 + 270, y, 330);
        SetTag(box, k);
        box->installEventFilter(events);
    } else if (ModeIsCurve(mode) || ModeIsTable(mode) || mode == imComboChart) {
        auto *box = new QLineEdit(container);
        box->setObjectName(second);
        row.companion = box;
        box->setReadOnly(true);
        // A chart row's text box is 100 wide at x0 + 320; a curve or table row's box is 120 wide
        // at x0 + 290.
        place(box, x0 + (mode == imComboChart ? 320 : 290), y, mode == imComboChart ? 100 : 120);
        box->hide();
        SetTag(box, k);
        // Editors and imports change the text; the value follows.
        QObject::connect(box, &QLineEdit::textChanged, box,
                         [pages = &m_pages, k](const QString &text) { pages->FPageValues.setText(k, text); });
        box->installEventFilter(events);
    }

    if (mode == imComboChart) {
        auto *show = new QPushButton(
            m_pages.FTexts.CommonText(QStringLiteral("btnShow"), QStringLiteral("Show")), container);
        // The button sits at x0 + 200, left of the combo at x0 + 270.
        place(show, x0 + 200, y, 60);
        // The button is enabled only when the session offers the RPM chart or is in demo mode.
        show->setEnabled(m_pages.FSession.offersRpmChart() || m_pages.FSession.demoMode());
        QObject::connect(show, &QPushButton::clicked, show, [pages = &m_pages] { pages->btnShowClick(); });
        // If several chart rows exist, only the last button built is kept.
        m_pages.FShowButton = show;
    }
}

void PageBuilder::updateNavigation()
{
    // Each navigation item is inserted into either the shown list or the waiting list.
    const TDeviceKind kind = m_pages.FSession.deviceKind();
    const bool esc = kind == TDeviceKind::dkEsc;
    const bool motor = kind == TDeviceKind::dkMotorChecker;
    const bool box = kind == TDeviceKind::dkProgramCard;
    const bool shown = m_pages.FSession.demoMode() || m_pages.FSession.connected();
    const QString type = m_pages.FSession.deviceType();
    auto list = [&](int n, bool visible) {
        if (NavItem *item = m_pages.FFrame.navigationItem(n))
            (visible ? m_pages.FWidgets.shownPages : m_pages.FWidgets.waitingPages)->insertItem(item);
    };
    // Page item n + 2 is shown only for an ESC with more than n tabs, while connected or in demo
    // mode. With tab = 3, items 2 to 4 are shown and the rest wait.
    for (int n = 0; n < kMaxPages; ++n)
        list(n + 2, esc && m_pages.FVersion.tab > n && shown);
    // Item 8 does not depend on being connected, so a motor checker or program card lists it
    // either way.
    list(8, (esc && HasFirmwarePage(type)) || motor || box);
    list(9, motor);
    list(10, esc && shown && HasCalculatorPage(type));
}

void PageBuilder::fillAddonBoxes()
{
    // In demo mode no add-on block is passed, so the boxes are filled from the model and page
    // values alone.
    FillAddonBoxes(m_pages.FVersion, m_pages.FSession.demoMode() ? nullptr : &m_pages.FSession.addonBlock(),
                   m_pages.FPageValues);
}
