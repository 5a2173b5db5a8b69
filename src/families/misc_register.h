// The misc family: registered fourth among the families, its rows in its table's order.
#pragma once

void MiscFunctions_Register();
