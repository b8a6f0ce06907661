/*
 * Measures how far a caption overruns a push button, radio button or label, and shrinks that
 * control's font until every given caption fits. CaptionOverflow compares the caption's drawn
 * extent with the room the style or the label offers. FitCaption first restores the font saved in
 * the control's "captionFitFont" property, so repeated calls start from the same size. It saves
 * that property only on the first call that needs to shrink. Controls whose font is sized in
 * pixels are left as they are.
 */
#include "app/captionfit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace
{
constexpr char kOwnFont[] = "captionFitFont";
constexpr qreal kSmallestScale = 0.75;
constexpr qreal kStep = 0.25; // points

// "&&" is parked as \x01 so that removing the single '&' markers keeps a literal ampersand: "Save
// && E&xit" becomes "Save \x01 Exit", then "Save & Exit".
QString withoutAccessKey(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1String("\x01"), QLatin1String("&"));
    return text;
}

QString textOf(const QWidget *control)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(control))
        return b->text();
    if (auto *l = qobject_cast<const QLabel *>(control))
        return l->text();
    return QString();
}
} // namespace

int CaptionOverflow(const QWidget *control, const QString &caption)
{
    const QString text = withoutAccessKey(caption);
    const QFontMetrics metrics(control->font());
    const auto *push = qobject_cast<const QPushButton *>(control);
    const auto *radio = qobject_cast<const QRadioButton *>(control);
    if (push || radio) {
        const QAbstractButton *button = push ? static_cast<const QAbstractButton *>(push) : radio;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        const QRect room = button->style()->subElementRect(
            push ? QStyle::SE_PushButtonContents : QStyle::SE_RadioButtonContents, &option, button);
        return metrics.horizontalAdvance(text) - room.width();
    }
    if (auto *label = qobject_cast<const QLabel *>(control)) {
        // Rich text is not measured and counts as fitting.
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            return 0;
        const QRect room = label->contentsRect();
        // A wrapping label overflows by the extra height its wrapped text needs, not by width.
        if (label->wordWrap())
            return metrics.boundingRect(room, Qt::TextWordWrap, text).height() - room.height();
        return metrics.horizontalAdvance(text) - room.width();
    }
    return 0;
}

void FitCaption(QWidget *control, const QStringList &captions)
{
    if (!control)
        return;
    // With no captions given, only the control's current text is checked; group boxes and other
    // widgets yield "" here and so always fit.
    const QStringList texts = captions.isEmpty() ? QStringList{textOf(control)} : captions;
    const auto overflows = [&] {
        for (const QString &t : texts)
            if (CaptionOverflow(control, t) > 0)
                return true;
        return false;
    };
    // Start again from the control's own font, so a shorter caption gets the full size back.
    const QVariant own = control->property(kOwnFont);
    if (own.isValid())
        control->setFont(own.value<QFont>());
    if (!overflows())
        return;
    // Stored only now, before any shrinking, so the property always holds the unshrunk font that
    // later calls restore.
    if (!own.isValid())
        control->setProperty(kOwnFont, control->font());
    QFont font = control->font();
    const qreal full = font.pointSizeF();
    if (full <= 0)
        return; // sized in pixels: left as it is
    // Each pass checks the font set by the previous pass: from 10 pt the tries go 9.75, 9.5, … and
    // stop after 7.5, the last size at or above three quarters.
    for (qreal size = full - kStep; size >= full * kSmallestScale && overflows(); size -= kStep) {
        font.setPointSizeF(size);
        control->setFont(font);
    }
}
