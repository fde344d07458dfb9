// Dead reckoning: an entity's position and orientation extrapolated from its last PDU.
#ifndef DEADRECKONING_H
#define DEADRECKONING_H

#include "dis/pduparser.h"

// Where the entity is, and how it is turned, some seconds after its state was sent.
struct DisReckoned {
    double location[3] = {0, 0, 0}; // earth-centred, metres
    double psi = 0, theta = 0, phi = 0;
};

// The algorithms of the dead-reckoning annex, chosen by state.algorithm: 0 (other) and 1
// static; 2 FPW, 3 RPW, 4 RVW, 5 FVW in world axes; 6 FPB, 7 RPB, 8 RVB, 9 FVB in body axes
// (velocity and acceleration turned with the body, the path along the arc of the angular
// velocity). R-forms also turn the orientation by the angular velocity. seconds may be 0.
DisReckoned deadReckon(const DisEntityState& state, double seconds);

#endif
