#pragma once
// Where alerts go and in which form, as the options dialog sets them and the settings keep them.
#include <QString>

#include <cstdint>

enum class TAlertForm : std::uint8_t { afTopic, afPathSegments, afTemplate };
enum class TAlertMethod : std::uint8_t { amGet, amJsonPost };

// What the user chose on the options dialog.
struct TAlertOptions {
    bool Enabled = false;
    TAlertForm Form = TAlertForm::afTopic;
    TAlertMethod Method = TAlertMethod::amGet; // the template form's
    QString Address;

    bool operator==(const TAlertOptions &) const = default;
};
