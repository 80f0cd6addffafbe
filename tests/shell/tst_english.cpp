// With English chosen, the real main window and everything a user opens from it (dialogs, menus,
// hints, questions, Qt's own file dialog) show no Chinese, except the language choice's own
// name for Chinese. The choice is stored as the options dialog stores it and applied at start.
#include "MainFixture.h"
#include "settings/ChartSettings.h"
#include "settings/Registry.h"
#include "settings/SettingsKeys.h"
#include "shell/AppModule.h"
#include "tests/support/TempConfig.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <qcustomplot.h>

#include <functional>

namespace {

bool HasChinese(const QString &Text)
{
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        // CJK punctuation, ideographs and full-width forms.
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

class TChineseFinder
{
public:
    QStringList Found;

    void Check(const QObject *Where, const QString &Text)
    {
        if (HasChinese(Text) && Text != LoadStr(TTextId::OptionLanguageChinese))
            Found << QStringLiteral("%1 %2: %3").arg(Where->metaObject()->className(), Where->objectName(), Text);
    }

    void Check(const QAction *Action)
    {
        for (const QString &text : {Action->text(), Action->toolTip(), Action->statusTip(), Action->whatsThis()})
            Check(Action, text);
        if (Action->menu())
            Walk(Action->menu());
    }

    // The longer English texts still fit the places laid out for the Chinese ones.
    // A push button's own hint has a minimum width, so its text is measured, with half the
    // style's margin on each side.
    void CheckFits(const QWidget *Where, const QString &Text)
    {
        if (Text.isEmpty() || Where->width() <= 0)
            return;
        const int needed = qobject_cast<const QPushButton *>(Where)
                               ? Where->fontMetrics().horizontalAdvance(QString(Text).remove(QLatin1Char('&'))) +
                                     Where->style()->pixelMetric(QStyle::PM_ButtonMargin)
                               : Where->sizeHint().width();
        if (needed > Where->width())
            Found << QStringLiteral("%1 %2 cut: %3 (%4 of %5 px)")
                         .arg(Where->metaObject()->className(), Where->objectName(), Text)
                         .arg(needed)
                         .arg(Where->width());
    }

    void CheckModel(const QObject *Where, const QAbstractItemModel *Model)
    {
        if (!Model)
            return;
        for (int column = 0; column < Model->columnCount(); ++column)
            Check(Where, Model->headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < Model->rowCount(); ++row)
            for (int column = 0; column < Model->columnCount(); ++column)
                for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
                    Check(Where, Model->index(row, column).data(role).toString());
    }

    void CheckPlot(QCustomPlot *Plot)
    {
        for (int i = 0; i < Plot->plottableCount(); ++i)
            Check(Plot, Plot->plottable(i)->name());
        for (QCPAxis *axis : Plot->axisRect()->axes())
            Check(Plot, axis->label());
        for (QCPLayoutElement *element : Plot->plotLayout()->elements(true))
            if (auto *title = qobject_cast<QCPTextElement *>(element))
                Check(Plot, title->text());
    }

    void Walk(QWidget *Root)
    {
        QList<QWidget *> widgets = Root->findChildren<QWidget *>();
        widgets.prepend(Root);
        for (QWidget *w : widgets) {
            for (const QString &text : {w->windowTitle(), w->toolTip(), w->statusTip(), w->whatsThis(),
                                        w->accessibleName(), w->accessibleDescription()})
                Check(w, text);
            for (const QAction *action : w->actions())
                Check(action);
            if (auto *label = qobject_cast<QLabel *>(w)) {
                Check(w, label->text());
                if (!label->wordWrap())
                    CheckFits(w, label->text());
            } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                Check(w, button->text());
                CheckFits(w, button->text());
            } else if (auto *box = qobject_cast<QGroupBox *>(w))
                Check(w, box->title());
            else if (auto *edit = qobject_cast<QLineEdit *>(w))
                Check(w, edit->placeholderText());
            else if (auto *menu = qobject_cast<QMenu *>(w))
                Check(w, menu->title());
            else if (auto *combo = qobject_cast<QComboBox *>(w))
                CheckModel(w, combo->model());
            else if (auto *view = qobject_cast<QAbstractItemView *>(w))
                CheckModel(w, view->model());
            else if (auto *tabs = qobject_cast<QTabBar *>(w))
                for (int i = 0; i < tabs->count(); ++i)
                    Check(w, tabs->tabText(i) + tabs->tabToolTip(i));
            else if (auto *plot = qobject_cast<QCustomPlot *>(w))
                CheckPlot(plot);
        }
    }
};

// Walks every modal window that comes up while Open runs (a dialog, then a box it asks) and
// closes it as Escape would; true when at least one came up.
bool WalkModals(TChineseFinder &Finder, const std::function<void()> &Open)
{
    int seen = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        ++seen;
        Finder.Walk(dialog);
        dialog->reject();
    });
    poll.start();
    Open();
    QCoreApplication::processEvents();
    return seen > 0;
}

// What a user opens from the window, each as a row.
struct TOpener {
    const char *Name;
    std::function<void(TfrmMain &)> Open;
    bool NoModal = false;
};
const TOpener Openers[] = {
    {"main window, menus, tool bars, hints", [](TfrmMain &) {}, true},
    {"options, every page", [](TfrmMain &Form) { Form.actFileOption->trigger(); }},
    {"port dialog",
     [](TfrmMain &Form) {
         Form.Charger->Close();
         Form.actFileOpen->trigger();
     }},
    {"replace connection question", [](TfrmMain &Form) { Form.actFileOpen->trigger(); }},
    {"about box", [](TfrmMain &Form) { Form.actHelpAbout->trigger(); }},
    {"recordings", [](TfrmMain &Form) { Form.actFileRecordings->trigger(); }},
    {"cell history", [](TfrmMain &Form) { Form.actFileCells->trigger(); }},
    {"clear question", [](TfrmMain &Form) { Form.actClearData->trigger(); }},
    {"close port question", [](TfrmMain &Form) { Form.actFileClose->trigger(); }},
    {"quit question", [](TfrmMain &Form) { Form.actFileExit->trigger(); }},
    {"add note", [](TfrmMain &Form) { Form.actAddNote->trigger(); }},
    {"picture save dialog", [](TfrmMain &Form) { Form.actFileSaveAs->trigger(); }},
    {"export dialog", [](TfrmMain &Form) { Form.actFileExport->trigger(); }},
};

} // namespace

class TestEnglish : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        UseTemporaryConfig();
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKeys::Root, true));
        QVERIFY(registry.WriteInteger(QStringLiteral("Language"), int(TTextLanguage::tlEnglish)));
        QVERIFY(registry.CloseKey());
        InitializeModules();
        QCOMPARE(TextLanguage(), TTextLanguage::tlEnglish);
    }

    void EveryWindowAndMessageSpeaksEnglish_data()
    {
        QTest::addColumn<int>("Row");
        for (int row = 0; row < int(std::size(Openers)); ++row)
            QTest::newRow(Openers[row].Name) << row;
    }

    void EveryWindowAndMessageSpeaksEnglish()
    {
        QFETCH(int, Row);
        TMainFixture f;
        TfrmMain &form = *f.Form;
        form.show();
        f.OpenIn(fmSingle);
        for (int step = 0; step < 3; ++step)
            f.FeedStep(1350, 500, std::uint16_t(step), std::uint16_t(10 * step));
        QTRY_VERIFY(form.Chart->Series[0]->PointCount() > 0);

        TChineseFinder finder;
        const bool modal = WalkModals(finder, [&] { Openers[Row].Open(form); });
        QVERIFY2(modal || Openers[Row].NoModal, "nothing came up");
        finder.Walk(&form);
        QVERIFY2(finder.Found.isEmpty(), qPrintable(finder.Found.join(QLatin1Char('\n'))));
    }

    // What stays as it was: the files and the stored data do not follow the language.
    void TheLanguageIsReadAtStartAndStoredAsChosen()
    {
        QCOMPARE(LoadTextLanguage(), TTextLanguage::tlEnglish);
        QCOMPARE(LoadStr(TTextId::AppTitle), QStringLiteral("Korvane Charger Monitor"));
        QCOMPARE(LoadStr(TTextId::AppTitle, TTextLanguage::tlChinese), QStringLiteral("Korvane 联机应用程序"));
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKeys::Root, true));
        QVERIFY(registry.WriteInteger(QStringLiteral("Language"), 7));
        QCOMPARE(LoadTextLanguage(), TTextLanguage::tlChinese);
    }
};

QTEST_MAIN(TestEnglish)
#include "tst_english.moc"
