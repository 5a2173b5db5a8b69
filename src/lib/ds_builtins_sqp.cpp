// Stack, queue and priority-queue built-ins (main thread only).
#include "lib/ds_builtins_common.h"
#include "lib/ds_list.h"

using namespace ds_builtin;

// ---------------------------------------------------------------------------------------------
// Stacks

DS_SHARED_BUILTINS(stack, DS_StackTable)

QD_BUILTIN(F_ds_stack_push) {
    // The lambda is the one stack-specific part; finding the stack and walking the arguments is
    // left to StoreEach. The queue's enqueue takes the same route but passes false where this call
    // passes true.
    StoreEach(DS_StackTable(), args, argc, true, [](CDS_Stack* s, const RValue& v) { s->Push(v); });
}

// Pop and Top differ just in the member function handed to StructTake, so a change in StructTake
// reaches both, and the queue and priority-queue calls that go through it as well.
QD_BUILTIN(F_ds_stack_pop) { StructTake(result, DS_StackTable(), args, argc, &CDS_Stack::Pop); }

QD_BUILTIN(F_ds_stack_top) { StructTake(result, DS_StackTable(), args, argc, &CDS_Stack::Top); }

QD_BUILTIN(F_ds_stack_read) { StructRead(DS_StackTable(), args, argc); }

// ---------------------------------------------------------------------------------------------
// Queues

DS_SHARED_BUILTINS(queue, DS_QueueTable)

QD_BUILTIN(F_ds_queue_enqueue) {
    StoreEach(DS_QueueTable(), args, argc, false, [](CDS_Queue* q, const RValue& v) { q->Enqueue(v); });
}

QD_BUILTIN(F_ds_queue_dequeue) { StructTake(result, DS_QueueTable(), args, argc, &CDS_Queue::Dequeue); }

QD_BUILTIN(F_ds_queue_head) { StructTake(result, DS_QueueTable(), args, argc, &CDS_Queue::Head); }

QD_BUILTIN(F_ds_queue_tail) { StructTake(result, DS_QueueTable(), args, argc, &CDS_Queue::Tail); }

QD_BUILTIN(F_ds_queue_read) { StructRead(DS_QueueTable(), args, argc); }

// ---------------------------------------------------------------------------------------------
// Priority queues

DS_SHARED_BUILTINS(priority, DS_PriorityTable)

QD_BUILTIN(F_ds_priority_add) {
    // A null from Get skips the call, so nothing is added. Argument 1 goes first and argument 2
    // second, the same order ChangePriority gets.
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) p->Add(Arg(args, 1, argc), Arg(args, 2, argc));
}

QD_BUILTIN(F_ds_priority_change_priority) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) p->ChangePriority(Arg(args, 1, argc), Arg(args, 2, argc));
}

QD_BUILTIN(F_ds_priority_find_priority) {
    // Without a queue from Get, result is not written here and keeps what it held on entry.
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) ResultCopy(result, p->FindPriority(Arg(args, 1, argc)));
}

QD_BUILTIN(F_ds_priority_delete_value) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) p->DeleteValue(Arg(args, 1, argc));
}

QD_BUILTIN(F_ds_priority_delete_min) {
    // DeleteMin is handed the address of result directly, where FindMin goes through StructTake.
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) p->DeleteMin(&result);
}

QD_BUILTIN(F_ds_priority_find_min) { StructTake(result, DS_PriorityTable(), args, argc, &CDS_Priority::FindMin); }

QD_BUILTIN(F_ds_priority_delete_max) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) p->DeleteMax(&result);
}

QD_BUILTIN(F_ds_priority_find_max) { StructTake(result, DS_PriorityTable(), args, argc, &CDS_Priority::FindMax); }

QD_BUILTIN(F_ds_priority_read) {
    CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc);
    if (!p) return;
    // A null text ends the call before Read, so the queue is left as it was.
    const char* text = BuiltinArgs{args, argc}.At(1).Text();
    if (!text) return;
    // The flag counts only when exactly three arguments came in. Because argc is tested first, a
    // two-argument call does not read At(2) and passes false.
    p->Read(text, argc == 3 && BuiltinArgs{args, argc}.At(2).Bool());
}
