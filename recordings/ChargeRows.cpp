/*
 * Converts a TCharge to and from rows of the charge table. BindCharge fills the parameters of a
 * prepared insert or update statement. ReadCharge builds a charge from a result row whose columns
 * start at First with the id.
 */
#include "ChargeRows.h"

#include "Sqlite.h"

// The narrow unsigned fields are widened to int64 so each binds as an integer, and the ending is
// stored as its enum number.
void BindCharge(TSqlStatement &Statement, const TCharge &Charge)
{
    Statement.Bind(1, Charge.Recording);
    Statement.Bind(2, std::int64_t(Charge.Channel));
    Statement.Bind(3, Charge.Label);
    Statement.Bind(4, Charge.StartedMs);
    Statement.Bind(5, Charge.EndedMs);
    Statement.Bind(6, std::int64_t(Charge.Capacity));
    Statement.Bind(7, std::int64_t(Charge.Minutes));
    Statement.BindReal(8, Charge.EnergyWh);
    Statement.Bind(9, std::int64_t(Charge.PeakMilliVolts));
    Statement.Bind(10, std::int64_t(Charge.FinalMilliVolts));
    Statement.Bind(11, std::int64_t(Charge.MaxTemperature));
    Statement.Bind(12, std::int64_t(Charge.Ending));
    Statement.Bind(13, Charge.Id);
}

TCharge ReadCharge(const TSqlStatement &Row, int First)
{
    TCharge charge;
    charge.Id = Row.Int(First);
    charge.Recording = Row.Int(First + 1);
    charge.Channel = static_cast<std::uint8_t>(Row.Int(First + 2));
    charge.Label = Row.Text(First + 3);
    charge.StartedMs = Row.Int(First + 4);
    charge.EndedMs = Row.Int(First + 5);
    charge.Capacity = static_cast<std::uint16_t>(Row.Int(First + 6));
    charge.Minutes = static_cast<std::uint16_t>(Row.Int(First + 7));
    charge.EnergyWh = Row.Real(First + 8);
    charge.PeakMilliVolts = static_cast<std::uint16_t>(Row.Int(First + 9));
    charge.FinalMilliVolts = static_cast<std::uint16_t>(Row.Int(First + 10));
    charge.MaxTemperature = static_cast<std::uint16_t>(Row.Int(First + 11));
    // An ending outside the enum's range, such as 9 or -1, reads as ceProgramEnded rather than
    // becoming an unnamed enum value.
    const std::int64_t ending = Row.Int(First + 12);
    charge.Ending =
        ending >= 0 && ending <= std::int64_t(ceProgramEnded) ? static_cast<TChargeEnding>(ending) : ceProgramEnded;
    return charge;
}
