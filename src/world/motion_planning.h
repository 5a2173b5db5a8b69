// Linear and potential-field motion steps: moving an instance one step towards a goal while avoiding
// collisions, and planning a whole route into a path by simulating such steps from where the instance
// is (the instance is put back afterwards). A spot is free for target -3 when no instance (flag 1) or
// no solid instance (other flags) is met there, for any other target when no instance of it is met.
#pragma once
#include <cstdint>

class CInstance;

struct PotentialSettings {
    float maxTurn = 30;    // degrees a candidate may differ from the current direction; the turn on the spot
    float turnStep = 10;   // degrees added per pass over the candidates
    float lookAhead = 3;   // step lengths ahead that must be free too
    bool turnOnSpot = true;
};
const PotentialSettings& Motion_GetPotentialSettings();

float Motion_PointDirection(float x1, float y1, float x2, float y2);
bool Motion_IsFree(CInstance* inst, float x, float y, int32_t target, bool flag);
bool Motion_TryDirection(float direction, CInstance* inst, float step, int32_t target, bool flag);
bool Motion_LinearStep(CInstance* inst, float x, float y, float step, int32_t target, bool flag);
bool Motion_PotentialStep(CInstance* inst, float x, float y, float step, int32_t target, bool flag);
bool Motion_LinearPath(CInstance* inst, int32_t path, float x, float y, float step, int32_t target, bool flag);
bool Motion_PotentialPath(CInstance* inst, int32_t path, float x, float y, float step, float factor, int32_t target,
                          bool flag);
void Motion_PotentialSettings(float maxTurn, float turnStep, float lookAhead, bool turnOnSpot);
// The potential-field settings back to their start values.
void Motion_ResetState();

