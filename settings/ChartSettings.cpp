/*
 * Reads and writes the chart and program settings in the settings store through TRegistry,
 * converting between chart units and the integers the store keeps. Each reader opens its key
 * read-only, takes each stored value on its own, and keeps the default for any value that is
 * missing or out of range, so a partly written key still gives a usable setting. Each writer opens
 * its key with creation allowed, stops writing at the first failing value, always closes the key,
 * and shows one save warning per key that failed.
 */
#include "ChartSettings.h"

#include "Constant.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "remote/LiveKey.h"
#include "resources/Texts.h"

#include <cmath>
#include <optional>
#include <utility>

namespace {

const QString PageWidthName = QStringLiteral("PageWidth");
const QString MinToTrayName = QStringLiteral("MinToTray");
const QString NotifyChargeDoneName = QStringLiteral("NotifyChargeDone");
const QString KeepAwakeName = QStringLiteral("KeepAwake");
const QString ReconnectName = QStringLiteral("Reconnect");
const QString LanguageName = QStringLiteral("Language");

// Value names carry the axis or series index, so the lower end of axis 2 is stored as Axis_2_Min.
QString AxisValueName(int AxisIndex, const char *End) { return QStringLiteral("Axis_%1_%2").arg(AxisIndex).arg(End); }
QString LineValueName(int SeriesIndex, const char *What)
{
    return QStringLiteral("Line_%1_%2").arg(SeriesIndex).arg(What);
}

// Empty both when the key cannot be opened and when the value is absent, so callers apply one
// default to either case; the key is opened anew for each value.
std::optional<qint32> ReadStoredInteger(const QString &Key, const QString &Name)
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(Key))
        return std::nullopt;
    return registry.ReadInteger(Name);
}

// Fixed point with four decimals, as the store's conversions go through it.
constexpr qint64 FixedScale = 10000;

void WarnSaveFailed(QWidget *Owner)
{
    ShowWarning(Owner, LoadStr(TTextId::SaveOptionsFailed), LoadStr(TTextId::AppTitle));
}

} // namespace

// Kinds other than these three get the empty range 0..0. The voltage defaults are given in stored
// millivolts and converted, giving 1.0 to 1.8 volts.
TAxisRange DefaultAxisRange(TValueToken Kind)
{
    switch (Kind) {
    case vtUnLoadVoltage:
        return {StoredToAxisValue(Kind, 1000), StoredToAxisValue(Kind, 1800)};
    case vtCurrent:
        return {0, 1600};
    case vtCapacity:
        return {0, 3200};
    default:
        return {0, 0};
    }
}

// Stored integers are chart units, except for the voltage kind, which stores millivolts: 1800
// becomes 1800 x 10000 / 1000 / 10000 = 1.8.
double StoredToAxisValue(TValueToken Kind, qint32 Stored)
{
    const qint64 fixed = static_cast<qint64>(Stored) * FixedScale;
    if (Kind == vtUnLoadVoltage)
        return static_cast<double>(fixed) / 1000 / FixedScale;
    return static_cast<double>(fixed) / FixedScale;
}

qint32 AxisValueToStored(TValueToken Kind, double Value)
{
    // Ties go to even, as the rounding of the default floating-point mode does.
    const qint64 fixed = std::llrint(Value * FixedScale);
    // The value is rounded first and the integer division then truncates toward zero. For example,
    // 1.2345678 V becomes fixed 12346, then 12346 x 1000 / 10000 = 1234 mV. A current of 99.99996
    // becomes fixed 1000000 and is stored as 100.
    if (Kind == vtUnLoadVoltage)
        return static_cast<qint32>(fixed * 1000 / FixedScale);
    return static_cast<qint32>(fixed / FixedScale);
}

TAxisRange ReadAxisRange(int AxisIndex, TValueToken Kind)
{
    // Each end starts at the kind's default and is replaced only by a stored value, so a stored
    // Max alone still pairs with the default Min.
    TAxisRange range = DefaultAxisRange(Kind);
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(SettingsKeys::AxisRange))
        return range;
    if (const std::optional<qint32> lower = registry.ReadInteger(AxisValueName(AxisIndex, "Min")))
        range.Lower = StoredToAxisValue(Kind, *lower);
    if (const std::optional<qint32> upper = registry.ReadInteger(AxisValueName(AxisIndex, "Max")))
        range.Upper = StoredToAxisValue(Kind, *upper);
    // The lower end stored above the upper one gives the same axis as the two swapped; an axis
    // without a span cannot be drawn.
    if (range.Lower > range.Upper)
        std::swap(range.Lower, range.Upper);
    // Equal ends, for example both stored as 1500 mV, fall back to the whole default range rather
    // than keeping either stored end.
    if (!(range.Lower < range.Upper))
        return DefaultAxisRange(Kind);
    return range;
}

// Red sits in the low byte: ToStoredColor(QColor(255, 128, 0)) gives 0x000080FF, and this turns it
// back. The top byte is ignored, so alpha is always opaque here.
QColor FromStoredColor(TStoredColor Color)
{
    return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
}

TStoredColor ToStoredColor(const QColor &Color)
{
    // toRgb converts colours held in other specs, such as HSV or CMYK, so that red, green and blue
    // are read as RGB; alpha is not stored.
    const QColor rgb = Color.toRgb();
    return static_cast<TStoredColor>(rgb.red()) | static_cast<TStoredColor>(rgb.green()) << 8 |
           static_cast<TStoredColor>(rgb.blue()) << 16;
}

// Series 23 takes entry 23 % 20 = 3 of the table.
TStoredColor DefaultLineColor(int SeriesIndex)
{
    // Beyond the table (more than five channels) the colours repeat.
    return DefaultLineColors[static_cast<std::size_t>(SeriesIndex) % DefaultLineColors.size()];
}

TLinePen ReadLinePen(int SeriesIndex)
{
    // The pen starts from the series' default colour and width 1. Any stored 32-bit colour is
    // taken, while a stored width outside 1..10 keeps 1.
    TLinePen pen{DefaultLineColor(SeriesIndex), 1};
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(SettingsKeys::LinePen))
        return pen;
    if (const std::optional<qint32> color = registry.ReadInteger(LineValueName(SeriesIndex, "Color")))
        pen.Color = static_cast<TStoredColor>(*color);
    // Only a width the options dialog offers: a huge pen would stall every repaint.
    if (const std::optional<qint32> width = registry.ReadInteger(LineValueName(SeriesIndex, "Width"));
        width && *width >= MinLineWidth && *width <= MaxLineWidth)
        pen.Width = *width;
    return pen;
}

// SamplesPerMinute is 15, so a 10-minute page is 150 samples; the reverse truncates, so 149
// samples read as 9 minutes.
std::uint32_t MinutesToSamples(std::uint32_t Minutes) { return Minutes * SamplesPerMinute; }
std::uint32_t SamplesToMinutes(std::uint32_t Samples) { return Samples / SamplesPerMinute; }

std::uint32_t ReadPageSamples()
{
    // A missing or non-positive width gives 10 minutes (150 samples), and anything above 1440 is
    // capped there, at 21600 samples.
    std::optional<qint32> minutes = ReadStoredInteger(SettingsKeys::Root, PageWidthName);
    // A width the options dialog would not accept cannot lay out the scroll bar.
    if (!minutes || *minutes <= 0)
        minutes = DefaultPageMinutes;
    else if (*minutes > LongestPageMinutes)
        minutes = LongestPageMinutes;
    return MinutesToSamples(static_cast<std::uint32_t>(*minutes));
}

bool LoadMinToTray() { return ReadStoredInteger(SettingsKeys::Root, MinToTrayName).value_or(0) != 0; }

TTextLanguage LoadTextLanguage()
{
    // Only the stored English value selects English; a missing value or any other number gives
    // Chinese.
    const qint32 stored = ReadStoredInteger(SettingsKeys::Root, LanguageName).value_or(0);
    return stored == static_cast<qint32>(TTextLanguage::tlEnglish) ? TTextLanguage::tlEnglish
                                                                   : TTextLanguage::tlChinese;
}

TUnattendedOptions LoadUnattendedOptions()
{
    // Each flag opens the root key again; a missing value reads as 1, so options that were never
    // saved start switched on.
    const auto on = [](const QString &Name) { return ReadStoredInteger(SettingsKeys::Root, Name).value_or(1) != 0; };
    return {on(NotifyChargeDoneName), on(KeepAwakeName), on(ReconnectName)};
}

TAlertOptions LoadAlertOptions()
{
    TAlertOptions options;
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(SettingsKeys::Alerts))
        return options;
    options.Enabled = registry.ReadInteger(QStringLiteral("Enabled")).value_or(0) != 0;
    const qint32 form = registry.ReadInteger(QStringLiteral("Form")).value_or(0);
    // A form outside 0..afTemplate keeps the struct's default form, and the method changes only on
    // the exact amJsonPost value.
    if (form >= 0 && form <= static_cast<qint32>(TAlertForm::afTemplate))
        options.Form = static_cast<TAlertForm>(form);
    if (registry.ReadInteger(QStringLiteral("Method")).value_or(0) == static_cast<qint32>(TAlertMethod::amJsonPost))
        options.Method = TAlertMethod::amJsonPost;
    options.Address = registry.ReadString(QStringLiteral("Address")).value_or(QString());
    return options;
}

bool StoreAlertOptions(const TAlertOptions &Options, QWidget *Owner)
{
    TRegistry registry;
    // The && chain skips every write after the first failure.
    bool ok = registry.OpenKey(SettingsKeys::Alerts, true) &&
              registry.WriteBool(QStringLiteral("Enabled"), Options.Enabled) &&
              registry.WriteInteger(QStringLiteral("Form"), static_cast<qint32>(Options.Form)) &&
              registry.WriteInteger(QStringLiteral("Method"), static_cast<qint32>(Options.Method)) &&
              registry.WriteString(QStringLiteral("Address"), Options.Address);
    // CloseKey comes first in this expression, so it runs even when opening or a write failed; its
    // own failure also makes the save fail.
    ok = registry.CloseKey() && ok;
    if (!ok)
        WarnSaveFailed(Owner);
    return ok;
}

TLivePageOptions LoadLivePageOptions()
{
    TLivePageOptions options;
    TRegistry registry;
    if (registry.OpenKeyReadOnly(SettingsKeys::LivePage)) {
        options.Enabled = registry.ReadInteger(QStringLiteral("Enabled")).value_or(0) != 0;
        const qint32 port = registry.ReadInteger(QStringLiteral("Port")).value_or(DefaultLivePagePort);
        // A port of 0 or one above 65535, such as 70000, would not fit a listening port, so it
        // keeps DefaultLivePagePort.
        if (port >= 1 && port <= 65535)
            options.Port = static_cast<quint16>(port);
        options.Key = registry.ReadString(QStringLiteral("Key")).value_or(QString()).toLatin1();
        registry.CloseKey();
    }
    // A stored key that IsLiveKey rejects, or no key at all, is replaced by NewLiveKey's. Loading
    // writes nothing, so the replacement lasts only once StoreLivePageOptions saves it.
    if (!IsLiveKey(options.Key))
        options.Key = NewLiveKey();
    return options;
}

bool StoreLivePageOptions(const TLivePageOptions &Options, QWidget *Owner)
{
    TRegistry registry;
    bool ok = registry.OpenKey(SettingsKeys::LivePage, true) &&
              registry.WriteBool(QStringLiteral("Enabled"), Options.Enabled) &&
              registry.WriteInteger(QStringLiteral("Port"), Options.Port) &&
              registry.WriteString(QStringLiteral("Key"), QString::fromLatin1(Options.Key));
    ok = registry.CloseKey() && ok;
    if (!ok)
        WarnSaveFailed(Owner);
    return ok;
}

bool WriteChartSettings(const TChartSettingsValues &Values, QWidget *Owner)
{
    // Each key gets its own TRegistry in its own block, so one key is closed before the next is
    // opened.
    bool stop = false;
    {
        TRegistry registry;
        bool ok = registry.OpenKey(SettingsKeys::AxisRange, true);
        // The loop stops at the first failed write. Axis p is stored under index p, the index
        // ReadAxisRange is later given for that axis.
        for (std::size_t p = 0; ok && p < Values.Axes.size(); ++p) {
            const TChartSettingsValues::TAxis &axis = Values.Axes[p];
            const int index = static_cast<int>(p);
            ok = registry.WriteInteger(AxisValueName(index, "Min"), AxisValueToStored(axis.Kind, axis.Range.Lower)) &&
                 registry.WriteInteger(AxisValueName(index, "Max"), AxisValueToStored(axis.Kind, axis.Range.Upper));
        }
        ok = registry.CloseKey() && ok;
        if (!ok) {
            WarnSaveFailed(Owner);
            stop = true;
        }
    }
    if (stop)
        return false;

    bool allWritten = true;
    {
        TRegistry registry;
        bool ok = registry.OpenKey(SettingsKeys::LinePen, true);
        for (std::size_t p = 0; ok && p < Values.Lines.size(); ++p) {
            const int index = static_cast<int>(p);
            ok = registry.WriteInteger(LineValueName(index, "Color"), static_cast<qint32>(Values.Lines[p].Color)) &&
                 registry.WriteInteger(LineValueName(index, "Width"), Values.Lines[p].Width);
        }
        ok = registry.CloseKey() && ok;
        if (!ok) {
            // The lines page does not stop the miscellaneous page.
            WarnSaveFailed(Owner);
            allWritten = false;
        }
    }

    TRegistry registry;
    bool ok = registry.OpenKey(SettingsKeys::Root, true) &&
              registry.WriteInteger(PageWidthName, static_cast<qint32>(std::trunc(Values.PageWidthMinutes))) &&
              registry.WriteBool(MinToTrayName, Values.MinToTray) &&
              registry.WriteBool(NotifyChargeDoneName, Values.Unattended.NotifyChargeDone) &&
              registry.WriteBool(KeepAwakeName, Values.Unattended.KeepAwake) &&
              registry.WriteBool(ReconnectName, Values.Unattended.Reconnect) &&
              registry.WriteInteger(LanguageName, static_cast<qint32>(Values.Language));
    ok = registry.CloseKey() && ok;
    if (!ok) {
        WarnSaveFailed(Owner);
        allWritten = false;
    }
    // True only when the line key and the root key were both written; a failing axes key has
    // already returned false.
    return allWritten;
}
