#pragma once
// Converting a file of an older build to this version: version 1 and 2 files get the charge and
// note tables, with the charges of every stored recording found from its frames. Version 1's
// frame table keeps its implicit row ids (rebuilding it would take too long); GiveBackRoom looks
// at the table's shape, not the version.
#include <functional>

class TSqlDatabase;

// One transaction: a failure leaves the file as it was. Progress gets Done of Total recordings
// now and then. SQLITE_OK (also when there was nothing to convert) or the code.
int ConvertRecordings(TSqlDatabase &Db, const std::function<void(int Done, int Total)> &Progress);
