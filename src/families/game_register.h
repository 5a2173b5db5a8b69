// The game family's registration: its 102 rows in their order, then room_instance_add.
#pragma once

void GameFunctions_Register();
