// The world's answer to the core runtime's instance interface (core/instance_fwd.h): start-up points
// Instance_World() at it.
#pragma once

class InstanceWorld;

InstanceWorld* World_InstanceWorld();
