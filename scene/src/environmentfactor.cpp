// EnvironmentFactor: accessors.
#include "environmentfactor.h"

#include "namebuffer.h"

// All numbers start at 0, so the range is just 0 until the setters run.
EnvironmentFactor::EnvironmentFactor() : val(0), initial(0), max(0), min(0) {
    copyName(name, NAME_SIZE, "unnamed");
}

void EnvironmentFactor::setName(const char* envName) {
    copyName(name, NAME_SIZE, envName);
}
// Stored as given; neither min nor max is consulted.
void EnvironmentFactor::setVal(float value) {
    val = value;
}
void EnvironmentFactor::setInitial(float value) {
    initial = value;
}
void EnvironmentFactor::setMax(float maxVal) {
    max = maxVal;
}
void EnvironmentFactor::setMin(float minVal) {
    min = minVal;
}
// Gives out the member array itself, valid while the object lives; setName rewrites the same
// characters.
char* EnvironmentFactor::getName() {
    return name;
}
float EnvironmentFactor::getInitial() {
    return initial;
}
float EnvironmentFactor::getMin() {
    return min;
}
float EnvironmentFactor::getMax() {
    return max;
}
