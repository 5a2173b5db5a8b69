; The first member names the assembly meets (push, then length) are numbered 0 and 1, the slots script
; objects keep for their own roles (an array's element store is slot 1): the runner moves them.
; a = []; a.push(10); a.push(9); a.push(1); show a.length
call.i @@NewArray@@ argc=0
pop.v.v $a$ scope=global
push.d 10
conv.d.v
push.v $a$ scope=global
dup.v 0
push.v $push$ scope=-9
call.v argc=1
popz.v
push.d 9
conv.d.v
push.v $a$ scope=global
dup.v 0
push.v $push$ scope=-9
call.v argc=1
popz.v
push.d 1
conv.d.v
push.v $a$ scope=global
dup.v 0
push.v $push$ scope=-9
call.v argc=1
popz.v
push.v $a$ scope=global
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
; show a.sort().join("-")   (the default order compares texts)
push.s "-"
conv.s.v
push.v $a$ scope=global
dup.v 0
push.v $sort$ scope=-9
call.v argc=0
dup.v 0
push.v $join$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; show a.indexOf(9)
push.d 9
conv.d.v
push.v $a$ scope=global
dup.v 0
push.v $indexOf$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; show a.concat([7]).slice(-2).join()
push.d -2
conv.d.v
push.d 7
conv.d.v
call.i @@NewArray@@ argc=1
push.v $a$ scope=global
dup.v 0
push.v $concat$ scope=-9
call.v argc=1
dup.v 0
push.v $slice$ scope=-9
call.v argc=1
dup.v 0
push.v $join$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
; a[5] = "five"; show a.length, a[4], a[5]; show a.splice(1, 1).join() and a.join()
push.s "five"
conv.s.v
push.d 5
conv.d.v
push.v $a$ scope=global
pop.v.v $k$ scope=-10
push.v $a$ scope=global
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
push.d 4
conv.d.v
push.v $a$ scope=global
push.v $k$ scope=-10
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
push.d 5
conv.d.v
push.v $a$ scope=global
push.v $k$ scope=-10
call.i show_debug_message argc=1
popz.v
push.d 1
conv.d.v
push.d 1
conv.d.v
push.v $a$ scope=global
dup.v 0
push.v $splice$ scope=-9
call.v argc=2
dup.v 0
push.v $join$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
push.v $a$ scope=global
dup.v 0
push.v $join$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
; a.length = 2; a.x = "tag"; for (k in a) show k
push.d 2
conv.d.v
push.v $a$ scope=global
pop.v.v $length$ scope=-9
push.s "tag"
conv.s.v
push.v $a$ scope=global
pop.v.v $x$ scope=-9
push.v $a$ scope=global
call.i @@ForInIterator@@ argc=1
pop.v.v $it$ scope=global
loop: push.v $it$ scope=global
call.i @@ForInIteratorGetNext@@ argc=1
pop.v.v $name$ scope=global
push.v $name$ scope=global
call.i @@typeof@@ argc=1
push.s "undefined"
conv.s.v
set.v.v eq
bt done
push.v $name$ scope=global
call.i show_debug_message argc=1
popz.v
b loop
done: push.v $it$ scope=global
call.i @@ForInIteratorDelete@@ argc=1
popz.v
; o = {x: 1, y: 2}; show Object.keys(o).join(); Object.freeze(o); show Object.isFrozen(o)
push.d 2
conv.d.v
push.s "y"
conv.s.v
push.d 1
conv.d.v
push.s "x"
conv.s.v
call.i @@NewObject@@ argc=4
pop.v.v $o$ scope=global
push.v $o$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $keys$ scope=-9
call.v argc=1
dup.v 0
push.v $join$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $freeze$ scope=-9
call.v argc=1
popz.v
push.v $o$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $isFrozen$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
; show o.propertyIsEnumerable("x"), o.toString()
push.s "x"
conv.s.v
push.v $o$ scope=global
dup.v 0
push.v $propertyIsEnumerable$ scope=-9
call.v argc=1
call.i show_debug_message argc=1
popz.v
push.v $o$ scope=global
dup.v 0
push.v $toString$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
; c = Object.create(o); show c.y (inherited) and Object.getPrototypeOf(c) === o
push.v $o$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $create$ scope=-9
call.v argc=1
pop.v.v $c$ scope=global
push.v $c$ scope=global
push.v $y$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $c$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $getPrototypeOf$ scope=-9
call.v argc=1
push.v $o$ scope=global
set.v.v eq
conv.b.v
call.i show_debug_message argc=1
popz.v
; show max.apply(null, [3, 8, 5]) through tk.max
push.d 5
conv.d.v
push.d 8
conv.d.v
push.d 3
conv.d.v
call.i @@NewArray@@ argc=3
call.i @@Null@@ argc=0
push.v $tk$ scope=global
push.v $max$ scope=-9
dup.v 0
push.v $apply$ scope=-9
call.v argc=2
call.i show_debug_message argc=1
popz.v
; show parseInt("12px"), isNaN("abc")
push.s "12px"
conv.s.v
push.v $parseInt$ scope=global
dup.v 0
call.v argc=1
call.i show_debug_message argc=1
popz.v
push.s "abc"
conv.s.v
push.v $isNaN$ scope=global
dup.v 0
call.v argc=1
call.i show_debug_message argc=1
popz.v
; show tk.show_debug_message.length, typeof tk.c_white, resource.thing, resource.first
push.v $tk$ scope=global
push.v $show_debug_message$ scope=-9
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $tk$ scope=global
push.v $c_white$ scope=-9
call.i @@typeof@@ argc=1
call.i show_debug_message argc=1
popz.v
push.v $resource$ scope=global
push.v $thing$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $resource$ scope=global
push.v $first$ scope=-9
call.i show_debug_message argc=1
popz.v
; show resource.glow (the shader)
push.v $resource$ scope=global
push.v $glow$ scope=-9
call.i show_debug_message argc=1
popz.v
; a sprite after an empty sprite slot keeps its index (2); the empty slot names nothing, so
; Object.keys(resource).sort().join() lists the named assets alone
push.v $resource$ scope=global
push.v $later$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $resource$ scope=global
push.v $Object$ scope=global
dup.v 0
push.v $keys$ scope=-9
call.v argc=1
dup.v 0
push.v $sort$ scope=-9
call.v argc=0
dup.v 0
push.v $join$ scope=-9
call.v argc=0
call.i show_debug_message argc=1
popz.v
; new Array(4294967295) caught
call.i scr_catch argc=0
call.i show_debug_message argc=1
popz.v
; Names the game does not hold as globals are found through the global scope chain in "tk": a built-in's
; function object (its length), a constant, and a built-in variable through its getter (the room's index)
push.v $show_debug_message$ scope=-11
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
push.v $c_white$ scope=-11
call.i show_debug_message argc=1
popz.v
push.v $room$ scope=-11
call.i show_debug_message argc=1
popz.v
; a store to a read-only binding of "tk" is refused; a game global comes first in the chain
push.d 5
conv.d.v
pop.v.v $c_white$ scope=-11
push.v $c_white$ scope=-11
call.i show_debug_message argc=1
popz.v
push.v $a$ scope=-11
push.v $length$ scope=-9
call.i show_debug_message argc=1
popz.v
; resource.thing = 5 is refused (its properties are read-only): it still gives the room's index
push.d 5
conv.d.v
push.v $resource$ scope=global
pop.v.v $thing$ scope=-9
push.v $resource$ scope=global
push.v $thing$ scope=-9
call.i show_debug_message argc=1
popz.v
