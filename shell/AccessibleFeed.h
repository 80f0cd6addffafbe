#pragma once
// Names and descriptions for a screen reader: the window's fixed parts are named once; the
// changing ones (the chart, the frame counters, the port state, the channel boxes) are told
// once a second, and only while an assistive technology listens: with none, nothing is
// formed and no timer runs.
#include <QAccessible>
#include <QObject>
#include <QTimer>

class TfrmMain;

class TAccessibleFeed : public QObject, private QAccessible::ActivationObserver
{
public:
    static constexpr int IntervalMs = 1000;

    explicit TAccessibleFeed(TfrmMain &Form);
    ~TAccessibleFeed() override;

private:
    // The changing texts, as they are now; a text that did not change is not set again, so a
    // screen reader hears of a change once.
    void Update();
    void accessibilityActiveChanged(bool Active) override;

    TfrmMain &FForm;
    QTimer FTimer;
};
