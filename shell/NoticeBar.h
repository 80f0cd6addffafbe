#pragma once
// Notices inside the main window, above the chart: what the user must learn of even where the
// desktop shows nothing (no notification service, no tray), and what must not stop the window
// with a modal box. Each notice stays until the user dismisses it; a notice shown again under
// the same key replaces the earlier one. The bar hides when it holds none.
#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QVBoxLayout;

class TNoticeBar : public QFrame
{
    Q_OBJECT
public:
    explicit TNoticeBar(QWidget *Parent = nullptr);

    // Shows Text under Key. With an ActionCaption a button runs Action and dismisses the notice.
    void ShowNotice(const QString &Key, const QString &Text, const QString &ActionCaption = {},
                    std::function<void()> Action = {});
    void Dismiss(const QString &Key);
    // The texts shown, oldest first.
    QStringList Texts() const;
    bool Holds(const QString &Key) const;

signals:
    void Dismissed(const QString &Key);

private:
    struct TNotice {
        QString Key;
        QString Text;
        QWidget *Row = nullptr;
    };
    QWidget *MakeRow(const QString &Key, const QString &Text, const QString &ActionCaption,
                     std::function<void()> Action);

    QVBoxLayout *FRows = nullptr;
    std::vector<TNotice> FNotices;
};
