// Stack, queue and priority-queue built-ins (main thread only).
#include "lib/ds_builtins_common.h"
#include "lib/ds_list.h"

using namespace ds_builtin;

// ---------------------------------------------------------------------------------------------
// Stacks

QD_BUILTIN(F_ds_stack_clear) { StructClear(DS_StackTable(), args, argc); }

QD_BUILTIN(F_ds_stack_copy) { StructCopy(DS_StackTable(), args, argc); }

QD_BUILTIN(F_ds_stack_size) { StructSize(result, DS_StackTable(), args, argc); }

QD_BUILTIN(F_ds_stack_empty) { StructEmpty(result, DS_StackTable(), args, argc); }

QD_BUILTIN(F_ds_stack_push) {
    if (argc < 2) {
        Ds_ReportBadIndex();
        return;
    }
    StoreEach(DS_StackTable(), args, argc, [](CDS_Stack* s, const RValue& v) { s->Push(v); });
}

QD_BUILTIN(F_ds_stack_pop) {
    if (CDS_Stack* s = Get(DS_StackTable(), args, 0, argc)) ResultCopy(result, s->Pop());
}

QD_BUILTIN(F_ds_stack_top) {
    if (CDS_Stack* s = Get(DS_StackTable(), args, 0, argc)) ResultCopy(result, s->Top());
}

QD_BUILTIN(F_ds_stack_write) { StructWrite(result, DS_StackTable(), args, argc); }

QD_BUILTIN(F_ds_stack_read) { StructRead(DS_StackTable(), args, argc); }

// ---------------------------------------------------------------------------------------------
// Queues

QD_BUILTIN(F_ds_queue_clear) { StructClear(DS_QueueTable(), args, argc); }

QD_BUILTIN(F_ds_queue_copy) { StructCopy(DS_QueueTable(), args, argc); }

QD_BUILTIN(F_ds_queue_size) { StructSize(result, DS_QueueTable(), args, argc); }

QD_BUILTIN(F_ds_queue_empty) { StructEmpty(result, DS_QueueTable(), args, argc); }

QD_BUILTIN(F_ds_queue_enqueue) {
    if (argc < 2) return;
    StoreEach(DS_QueueTable(), args, argc, [](CDS_Queue* q, const RValue& v) { q->Enqueue(v); });
}

QD_BUILTIN(F_ds_queue_dequeue) {
    if (CDS_Queue* q = Get(DS_QueueTable(), args, 0, argc)) ResultCopy(result, q->Dequeue());
}

QD_BUILTIN(F_ds_queue_head) {
    if (CDS_Queue* q = Get(DS_QueueTable(), args, 0, argc)) ResultCopy(result, q->Head());
}

QD_BUILTIN(F_ds_queue_tail) {
    if (CDS_Queue* q = Get(DS_QueueTable(), args, 0, argc)) ResultCopy(result, q->Tail());
}

QD_BUILTIN(F_ds_queue_write) { StructWrite(result, DS_QueueTable(), args, argc); }

QD_BUILTIN(F_ds_queue_read) { StructRead(DS_QueueTable(), args, argc); }

// ---------------------------------------------------------------------------------------------
// Priority queues

QD_BUILTIN(F_ds_priority_clear) { StructClear(DS_PriorityTable(), args, argc); }

QD_BUILTIN(F_ds_priority_copy) { StructCopy(DS_PriorityTable(), args, argc); }

QD_BUILTIN(F_ds_priority_size) { StructSize(result, DS_PriorityTable(), args, argc); }

QD_BUILTIN(F_ds_priority_empty) { StructEmpty(result, DS_PriorityTable(), args, argc); }

QD_BUILTIN(F_ds_priority_add) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) p->Add(Arg(args, 1, argc), Arg(args, 2, argc));
}

QD_BUILTIN(F_ds_priority_change_priority) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) p->ChangePriority(Arg(args, 1, argc), Arg(args, 2, argc));
}

QD_BUILTIN(F_ds_priority_find_priority) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) ResultCopy(result, p->FindPriority(Arg(args, 1, argc)));
}

QD_BUILTIN(F_ds_priority_delete_value) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) p->DeleteValue(Arg(args, 1, argc));
}

QD_BUILTIN(F_ds_priority_delete_min) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) p->DeleteMin(&result);
}

QD_BUILTIN(F_ds_priority_find_min) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) ResultCopy(result, p->FindMin());
}

QD_BUILTIN(F_ds_priority_delete_max) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) p->DeleteMax(&result);
}

QD_BUILTIN(F_ds_priority_find_max) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) ResultCopy(result, p->FindMax());
}

QD_BUILTIN(F_ds_priority_write) { StructWrite(result, DS_PriorityTable(), args, argc); }

QD_BUILTIN(F_ds_priority_read) {
    CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc);
    if (!p) return;
    const char* text = BuiltinArgs{args, argc}.At(1).Text();
    if (!text) return;
    p->Read(text, argc == 3 && BuiltinArgs{args, argc}.At(2).Bool());
}
