#pragma once
// The page controls of the main window as the image codec sees them, found by their
// run-time names (cbItem5, eItem5, cbMode, eName).
#include "pages/pagecodec.h"

#include <QHash>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QObject;
class QSlider;
class QWidget;

class WidgetPageControls final : public PageControls
{
public:
    // Looks the controls up once, below `pageArea`.
    explicit WidgetPageControls(QWidget *pageArea);

    QComboBox *combo(int k) const;
    QLineEdit *textBox(int k) const;
    QDoubleSpinBox *spin(int k) const;
    QSlider *track(int k) const;
    QLineEdit *nameBox() const;

    bool hasCombo(int k) const override { return combo(k); }
    int comboCount(int k) const override;
    QString comboText(int k, int i) const override;
    void setComboText(int k, int i, const QString &text) override;
    void removeLastComboEntry(int k) override;
    void setComboEntries(int k, const QStringList &entries) override;
    bool comboEnabled(int k) const override;
    void setComboEnabled(int k, bool on) override;
    int comboIndex(int k) const override;
    void selectCombo(int k, int index) override;

    bool hasText(int k) const override { return textBox(k); }
    QString text(int k) const override;
    void setText(int k, const QString &text) override;
    bool hasSpin(int k) const override { return spin(k); }
    double spinValue(int k) const override;
    void setSpin(int k, double minimum, double maximum, double value) override;
    bool hasTrack(int k) const override { return track(k); }
    int trackValue(int k) const override;
    void setTrack(int k, int value) override;

    bool hasName() const override { return nameBox(); }
    QString name() const override;
    void setName(const QString &name) override;
    void setNameEnabled(bool on) override;

    void setStandIn(Kind kind, int k, std::optional<double> shown) override;
    std::optional<double> standIn(Kind kind, int k) const override;

private:
    QObject *named(const QString &name) const { return m_controls.value(name); }
    QObject *control(Kind kind, int k) const;

    QHash<QString, QObject *> m_controls;
};

// Selects `value` on a track bar and raises its change signal once, even when it stays.
void SetTrackValue(QSlider *track, int value);
