// The 130 data-structure built-ins (handlers with the built-in calling convention), their registration,
// creation and teardown, and the entry points other subsystems and compiled code use.
#pragma once
#include "core/builtin_handler.h"
#include <cstdint>
#include <span>
#include "core/function_registry.h"
#include "core/value.h"

class CDS_List;


// Registers every data-structure built-in, grid get/set bound to their checking handlers. The four secure map
// rows are io's (they need its digests and buffers); the engine hands them in to keep the family's order.
void DSFunctions_Register(std::span<const BuiltinRow> secureMapRows);
// Rebinds ds_grid_get and ds_grid_set: with checks on the bounds-checking handlers, else the direct ones.
void DS_SelectGridHandlers(bool checksOn);
// End of a run: destroys every structure of every kind (under DsMutex).
void DS_FreeAll();

// Creation by index.
int32_t DsGrid_Create(int32_t width, int32_t height);
int32_t DsStack_Create();
int32_t DsList_Create();

// Grid cells for compiled code. Both follow DS_ChecksEnabled(); an address handed back can always be read.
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
QD_BUILTIN(F_ds_set_precision);
QD_BUILTIN(F_ds_exists);

QD_BUILTIN(F_ds_stack_create);
QD_BUILTIN(F_ds_stack_destroy);
QD_BUILTIN(F_ds_stack_clear);
QD_BUILTIN(F_ds_stack_copy);
QD_BUILTIN(F_ds_stack_size);
QD_BUILTIN(F_ds_stack_empty);
QD_BUILTIN(F_ds_stack_push);
QD_BUILTIN(F_ds_stack_pop);
QD_BUILTIN(F_ds_stack_top);
QD_BUILTIN(F_ds_stack_write);
QD_BUILTIN(F_ds_stack_read);

QD_BUILTIN(F_ds_queue_create);
QD_BUILTIN(F_ds_queue_destroy);
QD_BUILTIN(F_ds_queue_clear);
QD_BUILTIN(F_ds_queue_copy);
QD_BUILTIN(F_ds_queue_size);
QD_BUILTIN(F_ds_queue_empty);
QD_BUILTIN(F_ds_queue_enqueue);
QD_BUILTIN(F_ds_queue_dequeue);
QD_BUILTIN(F_ds_queue_head);
QD_BUILTIN(F_ds_queue_tail);
QD_BUILTIN(F_ds_queue_write);
QD_BUILTIN(F_ds_queue_read);

QD_BUILTIN(F_ds_list_create);
QD_BUILTIN(F_ds_list_destroy);
QD_BUILTIN(F_ds_list_clear);
QD_BUILTIN(F_ds_list_copy);
QD_BUILTIN(F_ds_list_size);
QD_BUILTIN(F_ds_list_empty);
QD_BUILTIN(F_ds_list_add);
QD_BUILTIN(F_ds_list_insert);
QD_BUILTIN(F_ds_list_replace);
QD_BUILTIN(F_ds_list_delete);
QD_BUILTIN(F_ds_list_find_index);
QD_BUILTIN(F_ds_list_find_value);
QD_BUILTIN(F_ds_list_mark_as_list);
QD_BUILTIN(F_ds_list_mark_as_map);
QD_BUILTIN(F_ds_list_sort);
QD_BUILTIN(F_ds_list_shuffle);
QD_BUILTIN(F_ds_list_write);
QD_BUILTIN(F_ds_list_read);
QD_BUILTIN(F_ds_list_set);
QD_BUILTIN(F_ds_list_set_post);
QD_BUILTIN(F_ds_list_set_pre);

QD_BUILTIN(F_ds_map_create);
QD_BUILTIN(F_ds_map_destroy);
QD_BUILTIN(F_ds_map_clear);
QD_BUILTIN(F_ds_map_copy);
QD_BUILTIN(F_ds_map_size);
QD_BUILTIN(F_ds_map_empty);
QD_BUILTIN(F_ds_map_add);
QD_BUILTIN(F_ds_map_set);
QD_BUILTIN(F_ds_map_set_post);
QD_BUILTIN(F_ds_map_set_pre);
QD_BUILTIN(F_ds_map_add_list);
QD_BUILTIN(F_ds_map_add_map);
QD_BUILTIN(F_ds_map_replace);
QD_BUILTIN(F_ds_map_replace_list);
QD_BUILTIN(F_ds_map_replace_map);
QD_BUILTIN(F_ds_map_delete);
QD_BUILTIN(F_ds_map_exists);
QD_BUILTIN(F_ds_map_find_value);
QD_BUILTIN(F_ds_map_find_first);
QD_BUILTIN(F_ds_map_find_last);
QD_BUILTIN(F_ds_map_find_next);
QD_BUILTIN(F_ds_map_find_previous);
QD_BUILTIN(F_ds_map_write);
QD_BUILTIN(F_ds_map_read);

QD_BUILTIN(F_ds_priority_create);
QD_BUILTIN(F_ds_priority_destroy);
QD_BUILTIN(F_ds_priority_clear);
QD_BUILTIN(F_ds_priority_copy);
QD_BUILTIN(F_ds_priority_size);
QD_BUILTIN(F_ds_priority_empty);
QD_BUILTIN(F_ds_priority_add);
QD_BUILTIN(F_ds_priority_change_priority);
QD_BUILTIN(F_ds_priority_find_priority);
QD_BUILTIN(F_ds_priority_delete_value);
QD_BUILTIN(F_ds_priority_delete_min);
QD_BUILTIN(F_ds_priority_find_min);
QD_BUILTIN(F_ds_priority_delete_max);
QD_BUILTIN(F_ds_priority_find_max);
QD_BUILTIN(F_ds_priority_write);
QD_BUILTIN(F_ds_priority_read);

QD_BUILTIN(F_ds_grid_create);
QD_BUILTIN(F_ds_grid_destroy);
QD_BUILTIN(F_ds_grid_copy);
QD_BUILTIN(F_ds_grid_resize);
QD_BUILTIN(F_ds_grid_width);
QD_BUILTIN(F_ds_grid_height);
QD_BUILTIN(F_ds_grid_clear);
QD_BUILTIN(F_ds_grid_get);          // bounds-checking
QD_BUILTIN(F_ds_grid_set);          // bounds-checking
QD_BUILTIN(F_ds_grid_get_unchecked);
QD_BUILTIN(F_ds_grid_set_unchecked);
QD_BUILTIN(F_ds_grid_set_pre);
QD_BUILTIN(F_ds_grid_set_post);
QD_BUILTIN(F_ds_grid_add);
QD_BUILTIN(F_ds_grid_multiply);
QD_BUILTIN(F_ds_grid_set_region);
QD_BUILTIN(F_ds_grid_add_region);
QD_BUILTIN(F_ds_grid_multiply_region);
QD_BUILTIN(F_ds_grid_set_disk);
QD_BUILTIN(F_ds_grid_add_disk);
QD_BUILTIN(F_ds_grid_multiply_disk);
QD_BUILTIN(F_ds_grid_set_grid_region);
QD_BUILTIN(F_ds_grid_add_grid_region);
QD_BUILTIN(F_ds_grid_multiply_grid_region);
QD_BUILTIN(F_ds_grid_get_sum);
QD_BUILTIN(F_ds_grid_get_max);
QD_BUILTIN(F_ds_grid_get_min);
QD_BUILTIN(F_ds_grid_get_mean);
QD_BUILTIN(F_ds_grid_get_disk_sum);
QD_BUILTIN(F_ds_grid_get_disk_max);
QD_BUILTIN(F_ds_grid_get_disk_min);
QD_BUILTIN(F_ds_grid_get_disk_mean);
QD_BUILTIN(F_ds_grid_value_exists);
QD_BUILTIN(F_ds_grid_value_x);
QD_BUILTIN(F_ds_grid_value_y);
QD_BUILTIN(F_ds_grid_value_disk_exists);
QD_BUILTIN(F_ds_grid_value_disk_x);
QD_BUILTIN(F_ds_grid_value_disk_y);
QD_BUILTIN(F_ds_grid_shuffle);
QD_BUILTIN(F_ds_grid_sort);
QD_BUILTIN(F_ds_grid_write);
QD_BUILTIN(F_ds_grid_read);
