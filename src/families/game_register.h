// The game family's registration: its 102 rows in their order, then room_instance_add and zip_unzip.
#pragma once

void GameFunctions_Register();
