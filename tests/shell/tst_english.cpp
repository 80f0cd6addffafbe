// With English stored as the options dialog stores it, the real main window and everything a
// user opens from it (dialogs, menus, hints, questions, Qt's own file dialog) show no Chinese but
// the language choice's own name for it, and no text is cut by the places laid out for Chinese.
#include "MainFixture.h"
#include "settings/Registry.h"
#include "settings/SettingsKeys.h"
#include "shell/AppModule.h"
#include "tests/support/Chinese.h"
#include "tests/support/TempConfig.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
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

class TTextWalk
{
public:
    QStringList Found;

    void Walk(QWidget *Root)
    {
        // findChildren reaches every descendant, not only direct children, so one call covers the
        // whole tree; the root is added in front because it is not its own child.
        QList<QWidget *> widgets = Root->findChildren<QWidget *>();
        widgets.prepend(Root);
        for (QWidget *w : widgets) {
            // Window title, hints and accessible texts are read for every widget, whatever its
            // type, before the type-specific text below.
            for (const QString &text : {w->windowTitle(), w->toolTip(), w->statusTip(), w->whatsThis(),
                                        w->accessibleName(), w->accessibleDescription()})
                Check(w, text);
            for (const QAction *action : w->actions()) {
                for (const QString &text : {action->text(), action->toolTip(), action->statusTip()})
                    Check(w, text);
                // A menu attached to an action is walked recursively, so submenus within submenus
                // are reached too.
                if (action->menu())
                    Walk(action->menu());
            }
            // The else-if chain checks each widget as its first matching type only; only labels
            // without word wrap and buttons must fit their width, since a wrapping label may break
            // its text over lines.
            if (auto *label = qobject_cast<QLabel *>(w))
                Check(w, label->text(), !label->wordWrap());
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                Check(w, button->text(), true);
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

private:
    // A push button's own hint has a minimum width, so its text is measured, with half the
    // style's margin on each side.
    void Check(const QWidget *Where, const QString &Text, bool MustFit = false)
    {
        // Every finding starts with the widget's class and object name, so a failure message shows
        // where the text sits.
        const QString where = QStringLiteral("%1 %2: ").arg(Where->metaObject()->className(), Where->objectName());
        // The language choice's own name for Chinese is the one Chinese text allowed to appear.
        if (HasChinese(Text) && Text != LoadStr(TTextId::OptionLanguageChinese))
            Found << where + Text;
        // Empty texts and widgets with no width yet skip the fit check, which every text would
        // fail on a zero width.
        if (!MustFit || Text.isEmpty() || Where->width() <= 0)
            return;
        // For "&Open" on a push button the measured text is "Open" plus PM_ButtonMargin; other
        // widgets are judged by their size hint's width instead.
        const int needed = qobject_cast<const QPushButton *>(Where)
                               ? Where->fontMetrics().horizontalAdvance(QString(Text).remove(QLatin1Char('&'))) +
                                     Where->style()->pixelMetric(QStyle::PM_ButtonMargin)
                               : Where->sizeHint().width();
        // A cut text is reported with both widths, for example "Save cut (64 of 58 px)".
        if (needed > Where->width())
            Found << where + QStringLiteral("%1 cut (%2 of %3 px)").arg(Text).arg(needed).arg(Where->width());
    }

    // Each column's header is checked, then that column's cells; index(row, column) with no parent
    // reads only the model's top-level rows.
    void CheckModel(const QWidget *Where, const QAbstractItemModel *Model)
    {
        for (int column = 0; column < Model->columnCount(); ++column) {
            Check(Where, Model->headerData(column, Qt::Horizontal).toString());
            for (int row = 0; row < Model->rowCount(); ++row)
                Check(Where, Model->index(row, column).data().toString());
        }
    }

    // Legend names of plottables, axis labels and title text elements are checked; elements(true)
    // also descends into nested layouts.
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
};

// What a user opens from the window, each as a row; every modal window that comes up (a dialog,
// then a box it asks) is walked and closed as Escape would.
struct TOpener {
    // Becomes the data row's name.
    const char *Name;
    // Left null for the first row, where only the main window itself is walked.
    std::function<void(TfrmMain &)> Open;
};
// The row's index into this array is what the data function passes on.
const TOpener Openers[] = {
    {"main window, menus, tool bars, hints", nullptr},
    {"options, every page", [](TfrmMain &Form) { Form.actFileOption->trigger(); }},
    {"port dialog", [](TfrmMain &Form) { Form.Charger->Close(), Form.actFileOpen->trigger(); }},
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
        // The language is written to the temporary settings before InitializeModules, so the
        // modules read English as they start; the last check confirms it was read.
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
        // Rows carry an index, not the function, since the data column is a plain int.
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
        // Three steps are fed so the chart, rows and status bar hold data, which some dialogs and
        // questions may depend on.
        for (int step = 0; step < 3; ++step)
            f.FeedStep(1350, 500, std::uint16_t(step), std::uint16_t(10 * step));

        TTextWalk walk;
        int modals = 0;
        QTimer poll;
        // The timer fires inside the event loop that a modal window runs, so each dialog, and any
        // box it asks in turn, is walked and then rejected as Escape would.
        connect(&poll, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                dialog && dialog->isVisible()) {
                ++modals;
                walk.Walk(dialog);
                dialog->reject();
            }
        });
        poll.start(10);
        // Triggering returns only once every modal window it raised has been closed by the poll.
        if (Openers[Row].Open) {
            Openers[Row].Open(form);
            // A row whose action brings up no modal window fails rather than passing with nothing
            // checked.
            QVERIFY2(modals > 0, "nothing came up");
        }
        // The main window is walked last, after whatever the action changed in it.
        walk.Walk(&form);
        QVERIFY2(walk.Found.isEmpty(), qPrintable(walk.Found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestEnglish)
#include "tst_english.moc"
