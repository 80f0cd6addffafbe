#pragma once
// A charge as a row of the charge table, for the writer, the store and the conversion.
#include "Charges.h"

class TSqlStatement;

// The columns after id, in the order ReadCharge and BindCharge use.
inline constexpr const char *ChargeColumns = "recording, channel, label, started_ms, ended_ms, capacity, minutes, "
                                             "energy_wh, peak_mv, final_mv, max_temperature, ending";
inline constexpr const char *InsertChargeSql =
    "INSERT INTO charge (recording, channel, label, started_ms, ended_ms, capacity, minutes, energy_wh, peak_mv, "
    "final_mv, max_temperature, ending) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
inline constexpr const char *UpdateChargeSql =
    "UPDATE charge SET recording = ?1, channel = ?2, label = ?3, started_ms = ?4, ended_ms = ?5, capacity = ?6, "
    "minutes = ?7, energy_wh = ?8, peak_mv = ?9, final_mv = ?10, max_temperature = ?11, ending = ?12 WHERE id = ?13";

// Binds ?1..?12 (and ?13, the id, which only the update uses).
void BindCharge(TSqlStatement &Statement, const TCharge &Charge);
// Column First is id, then ChargeColumns.
TCharge ReadCharge(const TSqlStatement &Row, int First = 0);
