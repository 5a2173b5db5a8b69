// Workshop items: the details of one item as a map (for query results and item details).
#pragma once
#include <cstdint>

#include "platform/steam/steam_api.h"

// Writes the fields of one item into the map, in their fixed order; texts are read within their fields.
void Workshop_DetailsToMap(const SteamUGCDetails_t& details, int32_t map);
// The name of an update's progress status ("unknown" for a value outside the known ones).
const char* Workshop_StatusName(int32_t status);
