// The collector and the arrays of script values. Arrays are no collected objects (their holders count
// them), but the objects in their cells are held as a slot's are: marking walks the arrays of every object
// it visits. Stores into an array's cells come through many paths that do not know the array's holder, so
// no write barrier runs for them. Instead, an object older than the youngest generation that holds an array
// is kept among the array holders, and every younger collection walks their arrays, as it walks the slots
// of a remembered object.
#pragma once

class QDObjectBase;

// An array value was stored (copied, or made) in a slot of the collector's current owner: an older owner
// joins the holders (nothing while the collector is off).
void GC_NoteArrayStored();
// A freed object leaves the holders (QDObjectBase_Free calls it).
void GC_ForgetArrayHolder(QDObjectBase* obj);
