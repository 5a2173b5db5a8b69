// The 130 data-structure built-ins (handlers with the built-in calling convention), their registration,
// creation and teardown, and the entry points other subsystems and compiled code use.
#pragma once
#include <cstdint>
#include "core/value.h"

class CDS_List;

#define DS_BUILTIN(name) void F_##name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Registers every data-structure built-in, grid get/set bound to their checking handlers.
void DSFunctions_Register();
// Rebinds ds_grid_get and ds_grid_set: with checks on the bounds-checking handlers, else the direct ones.
void DS_SelectGridHandlers(bool checksOn);
// End of a run: destroys every structure of every kind (under DsMutex), then runs the reset hook.
void DS_FreeAll();
// Set by the runner: resets the map indices that async_load and the network layer keep (to -1).
extern void (*g_DsFreeAllResetHook)();

// Creation by index.
int32_t DsGrid_Create(int32_t width, int32_t height);
int32_t DsStack_Create();
int32_t DsList_Create();

// Grid cells for compiled code. Both follow DsChecksEnabled; an address handed back can always be read.
RValue* DsGrid_GetDirect(int32_t gridIndex, int32_t x, int32_t y);
void DsGrid_SetDirect(int32_t gridIndex, int32_t x, int32_t y, const RValue* value);

// Lists by index (main thread).
CDS_List* DsList_Lookup(int32_t index);
void DsList_AddInt64(int32_t listIndex, int64_t value);
void DsList_AddMap(int32_t listIndex, int32_t mapIndex);
void DsList_Clear(int32_t listIndex);

// Maps through their built-ins (same checks, lock and reports as the built-in named).
void DsMap_AddReal(int32_t mapIndex, const char* key, double value);
void DsMap_AddInt(int32_t mapIndex, const char* key, int32_t value);
void DsMap_AddInt64(int32_t mapIndex, const char* key, int64_t value);
void DsMap_AddString(int32_t mapIndex, const char* key, const char* value);
void DsMap_AddList(int32_t mapIndex, const char* key, int32_t listIndex);
void DsMap_Clear(int32_t mapIndex);
// Maps under the lock, for code that runs beside other threads using maps.
double DsMap_CreateLocked();
bool DsMap_AddStringLocked(int32_t mapIndex, const char* key, const char* value);
bool DsMap_AddRealLocked(int32_t mapIndex, const char* key, double value);

// ---- handlers ----
DS_BUILTIN(ds_set_precision);
DS_BUILTIN(ds_exists);

DS_BUILTIN(ds_stack_create);
DS_BUILTIN(ds_stack_destroy);
DS_BUILTIN(ds_stack_clear);
DS_BUILTIN(ds_stack_copy);
DS_BUILTIN(ds_stack_size);
DS_BUILTIN(ds_stack_empty);
DS_BUILTIN(ds_stack_push);
DS_BUILTIN(ds_stack_pop);
DS_BUILTIN(ds_stack_top);
DS_BUILTIN(ds_stack_write);
DS_BUILTIN(ds_stack_read);

DS_BUILTIN(ds_queue_create);
DS_BUILTIN(ds_queue_destroy);
DS_BUILTIN(ds_queue_clear);
DS_BUILTIN(ds_queue_copy);
DS_BUILTIN(ds_queue_size);
DS_BUILTIN(ds_queue_empty);
DS_BUILTIN(ds_queue_enqueue);
DS_BUILTIN(ds_queue_dequeue);
DS_BUILTIN(ds_queue_head);
DS_BUILTIN(ds_queue_tail);
DS_BUILTIN(ds_queue_write);
DS_BUILTIN(ds_queue_read);

DS_BUILTIN(ds_list_create);
DS_BUILTIN(ds_list_destroy);
DS_BUILTIN(ds_list_clear);
DS_BUILTIN(ds_list_copy);
DS_BUILTIN(ds_list_size);
DS_BUILTIN(ds_list_empty);
DS_BUILTIN(ds_list_add);
DS_BUILTIN(ds_list_insert);
DS_BUILTIN(ds_list_replace);
DS_BUILTIN(ds_list_delete);
DS_BUILTIN(ds_list_find_index);
DS_BUILTIN(ds_list_find_value);
DS_BUILTIN(ds_list_mark_as_list);
DS_BUILTIN(ds_list_mark_as_map);
DS_BUILTIN(ds_list_sort);
DS_BUILTIN(ds_list_shuffle);
DS_BUILTIN(ds_list_write);
DS_BUILTIN(ds_list_read);
DS_BUILTIN(ds_list_set);
DS_BUILTIN(ds_list_set_post);
DS_BUILTIN(ds_list_set_pre);

DS_BUILTIN(ds_map_create);
DS_BUILTIN(ds_map_destroy);
DS_BUILTIN(ds_map_clear);
DS_BUILTIN(ds_map_copy);
DS_BUILTIN(ds_map_size);
DS_BUILTIN(ds_map_empty);
DS_BUILTIN(ds_map_add);
DS_BUILTIN(ds_map_set);
DS_BUILTIN(ds_map_set_post);
DS_BUILTIN(ds_map_set_pre);
DS_BUILTIN(ds_map_add_list);
DS_BUILTIN(ds_map_add_map);
DS_BUILTIN(ds_map_replace);
DS_BUILTIN(ds_map_replace_list);
DS_BUILTIN(ds_map_replace_map);
DS_BUILTIN(ds_map_delete);
DS_BUILTIN(ds_map_exists);
DS_BUILTIN(ds_map_find_value);
DS_BUILTIN(ds_map_find_first);
DS_BUILTIN(ds_map_find_last);
DS_BUILTIN(ds_map_find_next);
DS_BUILTIN(ds_map_find_previous);
DS_BUILTIN(ds_map_write);
DS_BUILTIN(ds_map_read);
// The secure map files live with their own unit; registered here, in family order, once it is linked.
[[gnu::weak]] DS_BUILTIN(ds_map_secure_save);
[[gnu::weak]] DS_BUILTIN(ds_map_secure_load);
[[gnu::weak]] DS_BUILTIN(ds_map_secure_save_buffer);
[[gnu::weak]] DS_BUILTIN(ds_map_secure_load_buffer);

DS_BUILTIN(ds_priority_create);
DS_BUILTIN(ds_priority_destroy);
DS_BUILTIN(ds_priority_clear);
DS_BUILTIN(ds_priority_copy);
DS_BUILTIN(ds_priority_size);
DS_BUILTIN(ds_priority_empty);
DS_BUILTIN(ds_priority_add);
DS_BUILTIN(ds_priority_change_priority);
DS_BUILTIN(ds_priority_find_priority);
DS_BUILTIN(ds_priority_delete_value);
DS_BUILTIN(ds_priority_delete_min);
DS_BUILTIN(ds_priority_find_min);
DS_BUILTIN(ds_priority_delete_max);
DS_BUILTIN(ds_priority_find_max);
DS_BUILTIN(ds_priority_write);
DS_BUILTIN(ds_priority_read);

DS_BUILTIN(ds_grid_create);
DS_BUILTIN(ds_grid_destroy);
DS_BUILTIN(ds_grid_copy);
DS_BUILTIN(ds_grid_resize);
DS_BUILTIN(ds_grid_width);
DS_BUILTIN(ds_grid_height);
DS_BUILTIN(ds_grid_clear);
DS_BUILTIN(ds_grid_get);          // bounds-checking
DS_BUILTIN(ds_grid_set);          // bounds-checking
DS_BUILTIN(ds_grid_get_unchecked);
DS_BUILTIN(ds_grid_set_unchecked);
DS_BUILTIN(ds_grid_set_pre);
DS_BUILTIN(ds_grid_set_post);
DS_BUILTIN(ds_grid_add);
DS_BUILTIN(ds_grid_multiply);
DS_BUILTIN(ds_grid_set_region);
DS_BUILTIN(ds_grid_add_region);
DS_BUILTIN(ds_grid_multiply_region);
DS_BUILTIN(ds_grid_set_disk);
DS_BUILTIN(ds_grid_add_disk);
DS_BUILTIN(ds_grid_multiply_disk);
DS_BUILTIN(ds_grid_set_grid_region);
DS_BUILTIN(ds_grid_add_grid_region);
DS_BUILTIN(ds_grid_multiply_grid_region);
DS_BUILTIN(ds_grid_get_sum);
DS_BUILTIN(ds_grid_get_max);
DS_BUILTIN(ds_grid_get_min);
DS_BUILTIN(ds_grid_get_mean);
DS_BUILTIN(ds_grid_get_disk_sum);
DS_BUILTIN(ds_grid_get_disk_max);
DS_BUILTIN(ds_grid_get_disk_min);
DS_BUILTIN(ds_grid_get_disk_mean);
DS_BUILTIN(ds_grid_value_exists);
DS_BUILTIN(ds_grid_value_x);
DS_BUILTIN(ds_grid_value_y);
DS_BUILTIN(ds_grid_value_disk_exists);
DS_BUILTIN(ds_grid_value_disk_x);
DS_BUILTIN(ds_grid_value_disk_y);
DS_BUILTIN(ds_grid_shuffle);
DS_BUILTIN(ds_grid_sort);
DS_BUILTIN(ds_grid_write);
DS_BUILTIN(ds_grid_read);
