// Registration of the data-structure built-ins, in family order: ds_set_precision, ds_exists, then the
// stack, queue, list, map, priority and grid families.
#include <iterator>

#include "core/function_registry.h"
#include "lib/ds_builtins.h"
#include "lib/ds_tables.h"

namespace {
// Each handler is named after its built-in.
#define E(name, n) {#name, F_##name, n}
// These tables give the script runtime its data-structure built-ins: each row pairs a script name
// with its handler and an argument count, and registration appends the rows in table order. E
// builds a row from one word, so E(ds_grid_get, 3) becomes {"ds_grid_get", F_ds_grid_get, 3}, and
// a row whose F_ handler is not declared fails to compile. A count of -1 stands for a variable
// number of arguments, as in ds_stack_push, which takes one or more values after the stack.
const BuiltinRow kBeforeSecureMap[] = {
    E(ds_set_precision, 1), E(ds_exists, 2),

    E(ds_stack_create, 0), E(ds_stack_destroy, 1), E(ds_stack_clear, 1), E(ds_stack_copy, 2), E(ds_stack_size, 1),
    E(ds_stack_empty, 1), E(ds_stack_push, -1), E(ds_stack_pop, 1), E(ds_stack_top, 1), E(ds_stack_write, 1),
    E(ds_stack_read, -1),

    E(ds_queue_create, 0), E(ds_queue_destroy, 1), E(ds_queue_clear, 1), E(ds_queue_copy, 2), E(ds_queue_size, 1),
    E(ds_queue_empty, 1), E(ds_queue_enqueue, -1), E(ds_queue_dequeue, 1), E(ds_queue_head, 1), E(ds_queue_tail, 1),
    E(ds_queue_write, 1), E(ds_queue_read, -1),

    E(ds_list_create, 0), E(ds_list_destroy, 1), E(ds_list_clear, 1), E(ds_list_copy, 2), E(ds_list_size, 1),
    E(ds_list_empty, 1), E(ds_list_add, -1), E(ds_list_insert, 3), E(ds_list_replace, 3), E(ds_list_delete, 2),
    E(ds_list_find_index, 2), E(ds_list_find_value, 2), E(ds_list_mark_as_list, 2), E(ds_list_mark_as_map, 2),
    E(ds_list_sort, 2), E(ds_list_shuffle, 1), E(ds_list_write, 1), E(ds_list_read, -1), E(ds_list_set, 3),
    E(ds_list_set_post, 3), E(ds_list_set_pre, 3),

    E(ds_map_create, 0), E(ds_map_destroy, 1), E(ds_map_clear, 1), E(ds_map_copy, 2), E(ds_map_size, 1),
    E(ds_map_empty, 1), E(ds_map_add, 3), E(ds_map_set, 3), E(ds_map_set_post, 3), E(ds_map_set_pre, 3),
    E(ds_map_add_list, 3), E(ds_map_add_map, 3), E(ds_map_replace, 3), E(ds_map_replace_list, 3),
    E(ds_map_replace_map, 3), E(ds_map_delete, 2), E(ds_map_exists, 2), E(ds_map_find_value, 2),
    E(ds_map_find_first, 1), E(ds_map_find_last, 1), E(ds_map_find_next, 2), E(ds_map_find_previous, 2),
    E(ds_map_write, 1), E(ds_map_read, -1),
};
// The secure map rows (ds_map_secure_save, _load, _save_buffer, _load_buffer) come between these two tables.
const BuiltinRow kAfterSecureMap[] = {
    E(ds_priority_create, 0), E(ds_priority_destroy, 1), E(ds_priority_clear, 1), E(ds_priority_copy, 2),
    E(ds_priority_size, 1), E(ds_priority_empty, 1), E(ds_priority_add, 3), E(ds_priority_change_priority, 3),
    E(ds_priority_find_priority, 2), E(ds_priority_delete_value, 2), E(ds_priority_delete_min, 1),
    E(ds_priority_find_min, 1), E(ds_priority_delete_max, 1), E(ds_priority_find_max, 1), E(ds_priority_write, 1),
    E(ds_priority_read, -1),

    E(ds_grid_create, 2), E(ds_grid_destroy, 1), E(ds_grid_copy, 2), E(ds_grid_resize, 3), E(ds_grid_width, 1),
    E(ds_grid_height, 1), E(ds_grid_clear, 2), E(ds_grid_get, 3), E(ds_grid_set, 4), E(ds_grid_set_pre, 4),
    E(ds_grid_set_post, 4), E(ds_grid_add, 4), E(ds_grid_multiply, 4), E(ds_grid_set_region, 6),
    E(ds_grid_add_region, 6), E(ds_grid_multiply_region, 6), E(ds_grid_set_disk, 5), E(ds_grid_add_disk, 5),
    E(ds_grid_multiply_disk, 5), E(ds_grid_set_grid_region, 8), E(ds_grid_add_grid_region, 8),
    E(ds_grid_multiply_grid_region, 8), E(ds_grid_get_sum, 5), E(ds_grid_get_max, 5), E(ds_grid_get_min, 5),
    E(ds_grid_get_mean, 5), E(ds_grid_get_disk_sum, 4), E(ds_grid_get_disk_max, 4), E(ds_grid_get_disk_min, 4),
    E(ds_grid_get_disk_mean, 4), E(ds_grid_value_exists, 6), E(ds_grid_value_x, 6), E(ds_grid_value_y, 6),
    E(ds_grid_value_disk_exists, 5), E(ds_grid_value_disk_x, 5), E(ds_grid_value_disk_y, 5), E(ds_grid_shuffle, 1),
    E(ds_grid_sort, 3), E(ds_grid_write, 1), E(ds_grid_read, -1),
};
#undef E
// The sum is 70 rows before the secure map rows, 4 for those, and 56 after (16 priority, 40 grid).
// The 4 is a literal because those rows arrive at run time, so the compiler checks only the two
// tables here; adding or removing a row means changing the total too.
static_assert(std::size(kBeforeSecureMap) + 4 + std::size(kAfterSecureMap) == 130, "130 data-structure built-ins");
}  // namespace

// The caller supplies the secure map rows, and they must be the four counted above for the total
// to hold.
void DSFunctions_Register(std::span<const BuiltinRow> secureMapRows) {
    Function_AddRows(kBeforeSecureMap);
    // Added between the two tables so that the map family stays together, ahead of the priority
    // rows.
    Function_AddRows(secureMapRows);
    Function_AddRows(kAfterSecureMap);
    // Comes last because it replaces handlers by name, and both names are rows of the third table.
    DS_SelectGridHandlers(true);
}

// Can be called again after registration to switch modes: it sets the shared checks setting and
// swaps two handlers, leaving names and argument counts to the rows.
void DS_SelectGridHandlers(bool checksOn) {
    DS_SetChecksEnabled(checksOn);
    // Only the plain get and set have a separate unchecked handler here; other grid rows, such as
    // ds_grid_add, keep theirs in both modes.
    Function_Replace("ds_grid_get", checksOn ? F_ds_grid_get : F_ds_grid_get_unchecked);
    Function_Replace("ds_grid_set", checksOn ? F_ds_grid_set : F_ds_grid_set_unchecked);
}
