// Stack, queue and priority-queue built-ins (main thread only).
#include "lib/ds_builtins_common.h"
#include "lib/ds_list.h"

using namespace ds_builtin;

// ---------------------------------------------------------------------------------------------
// Stacks

QD_BUILTIN(F_ds_stack_clear) {
    if (CDS_Stack* s = Get(DS_StackTable(), args, 0, argc)) s->Clear();
}

QD_BUILTIN(F_ds_stack_copy) {
    CDS_Stack* dst = Get(DS_StackTable(), args, 0, argc);
    if (!dst) return;
    CDS_Stack* src = Get(DS_StackTable(), args, 1, argc);
    if (!src) return;
    dst->Copy(src);
}

QD_BUILTIN(F_ds_stack_size) {
    if (CDS_Stack* s = Get(DS_StackTable(), args, 0, argc)) RValue_SetReal(&result, s->Size());
}

QD_BUILTIN(F_ds_stack_empty) {
    if (CDS_Stack* s = Get(DS_StackTable(), args, 0, argc)) RValue_SetReal(&result, s->IsEmpty() ? 1.0 : 0.0);
}

QD_BUILTIN(F_ds_stack_push) {
    if (argc < 2) {
        Ds_ReportBadIndex();
        return;
    }
    const int32_t index = BuiltinArgs{args, argc}.Int();
    for (int i = 1; i < argc; ++i) {
        CDS_Stack* s = DS_StackTable().Get(index);
        if (!s) {
            Ds_ReportBadIndex();
            return;
        }
        s->Push(args[i]);
    }
}

QD_BUILTIN(F_ds_stack_pop) {
    if (CDS_Stack* s = Get(DS_StackTable(), args, 0, argc)) ResultCopy(result, s->Pop());
}

QD_BUILTIN(F_ds_stack_top) {
    if (CDS_Stack* s = Get(DS_StackTable(), args, 0, argc)) ResultCopy(result, s->Top());
}

QD_BUILTIN(F_ds_stack_write) {
    if (CDS_Stack* s = Get(DS_StackTable(), args, 0, argc)) ResultText(result, s->Write());
}

QD_BUILTIN(F_ds_stack_read) {
    CDS_Stack* s = Get(DS_StackTable(), args, 0, argc);
    if (!s) return;
    const char* text = BuiltinArgs{args, argc}.At(1).Text();
    if (!text) return;
    s->Read(text, LegacyFlag(args, argc));
}

// ---------------------------------------------------------------------------------------------
// Queues

QD_BUILTIN(F_ds_queue_clear) {
    if (CDS_Queue* q = Get(DS_QueueTable(), args, 0, argc)) q->Clear();
}

QD_BUILTIN(F_ds_queue_copy) {
    CDS_Queue* dst = Get(DS_QueueTable(), args, 0, argc);
    if (!dst) return;
    CDS_Queue* src = Get(DS_QueueTable(), args, 1, argc);
    if (!src) return;
    dst->Copy(src);
}

QD_BUILTIN(F_ds_queue_size) {
    if (CDS_Queue* q = Get(DS_QueueTable(), args, 0, argc)) RValue_SetReal(&result, q->Size());
}

QD_BUILTIN(F_ds_queue_empty) {
    if (CDS_Queue* q = Get(DS_QueueTable(), args, 0, argc)) RValue_SetReal(&result, q->IsEmpty() ? 1.0 : 0.0);
}

QD_BUILTIN(F_ds_queue_enqueue) {
    if (argc < 2) return;
    const int32_t index = BuiltinArgs{args, argc}.Int();
    for (int i = 1; i < argc; ++i) {
        CDS_Queue* q = DS_QueueTable().Get(index);
        if (!q) {
            Ds_ReportBadIndex();
            return;
        }
        q->Enqueue(args[i]);
    }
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

QD_BUILTIN(F_ds_queue_write) {
    if (CDS_Queue* q = Get(DS_QueueTable(), args, 0, argc)) ResultText(result, q->Write());
}

QD_BUILTIN(F_ds_queue_read) {
    CDS_Queue* q = Get(DS_QueueTable(), args, 0, argc);
    if (!q) return;
    const char* text = BuiltinArgs{args, argc}.At(1).Text();
    if (!text) return;
    q->Read(text, LegacyFlag(args, argc));
}

// ---------------------------------------------------------------------------------------------
// Priority queues

QD_BUILTIN(F_ds_priority_clear) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) p->Clear();
}

QD_BUILTIN(F_ds_priority_copy) {
    CDS_Priority* dst = Get(DS_PriorityTable(), args, 0, argc);
    if (!dst) return;
    CDS_Priority* src = Get(DS_PriorityTable(), args, 1, argc);
    if (!src) return;
    dst->Copy(src);
}

QD_BUILTIN(F_ds_priority_size) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) RValue_SetReal(&result, p->Size());
}

QD_BUILTIN(F_ds_priority_empty) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) RValue_SetReal(&result, p->IsEmpty() ? 1.0 : 0.0);
}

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

QD_BUILTIN(F_ds_priority_write) {
    if (CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc)) ResultText(result, p->Write());
}

QD_BUILTIN(F_ds_priority_read) {
    CDS_Priority* p = Get(DS_PriorityTable(), args, 0, argc);
    if (!p) return;
    const char* text = BuiltinArgs{args, argc}.At(1).Text();
    if (!text) return;
    p->Read(text, argc == 3 && BuiltinArgs{args, argc}.At(2).Bool());
}
