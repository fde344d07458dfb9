// ScenarioObjectType: building and reading the property and command tables.
#include "scenarioobjecttype.h"

#include "namebuffer.h"
#include "precondition.h"

namespace {
// The first byte is set so that the buffer reads as empty text before a name is stored; size must
// be at least 1. The caller owns the array and releases it with delete[].
char* newNameBuffer(int size) {
    char* buffer = new char[size];
    buffer[0] = '\0';
    return buffer;
}
} // namespace

ScenarioObjectType::ScenarioObjectType() : glListNum(-1) {
    copyName(name, NAME_SIZE, "unnamed");
}

ScenarioObjectType::~ScenarioObjectType() {
    forgetLists();
    for (char* buffer : propName)
        delete[] buffer;
    for (char* buffer : cmdName)
        delete[] buffer;
}

// The parameter hides the member of the same name, hence this->name.
void ScenarioObjectType::setName(const char* name) {
    copyName(this->name, NAME_SIZE, name);
}

// The four lists grow together, so one index means the same property in each of them. The setters
// below change the last entry, so a property is added first and then filled in.
void ScenarioObjectType::addProperty() {
    propName.push_back(newNameBuffer(NAME_SIZE));
    propInit.push_back(0);
    propMax.push_back(0);
    propMin.push_back(0);
}

// Writes into the existing buffer, so a pointer handed out by getPropName stays good and shows the
// new name.
void ScenarioObjectType::setPropName(const char* name) {
    SCENE_REQUIRE("scenarioobjecttype", "setPropName", !propName.empty());
    copyName(propName.back(), NAME_SIZE, name);
}

void ScenarioObjectType::setPropInit(float initVal) {
    SCENE_REQUIRE("scenarioobjecttype", "setPropInit", !propInit.empty());
    propInit.back() = initVal;
}

void ScenarioObjectType::setPropMax(float maxVal) {
    SCENE_REQUIRE("scenarioobjecttype", "setPropMax", !propMax.empty());
    propMax.back() = maxVal;
}

void ScenarioObjectType::setPropMin(float minVal) {
    SCENE_REQUIRE("scenarioobjecttype", "setPropMin", !propMin.empty());
    propMin.back() = minVal;
}

void ScenarioObjectType::addCmd() {
    // One byte is enough for the empty name; setCmdName puts a buffer of full size in its place.
    cmdName.push_back(newNameBuffer(1));
    cmdType.push_back(0);
}

void ScenarioObjectType::setCmdName(const char* name) {
    SCENE_REQUIRE("scenarioobjecttype", "setCmdName", !cmdName.empty());
    char* buffer = newNameBuffer(CMD_NAME_SIZE);
    copyName(buffer, CMD_NAME_SIZE, name);
    // Released only after the copy, so name may point into the old buffer. A pointer obtained
    // earlier from getCmdName for this command is dangling from here on.
    delete[] cmdName.back();
    cmdName.back() = buffer;
}

void ScenarioObjectType::setCmdType(int type) {
    SCENE_REQUIRE("scenarioobjecttype", "setCmdType", !cmdType.empty());
    cmdType.back() = type;
}

char* ScenarioObjectType::getName() {
    return name;
}

int ScenarioObjectType::getPropSize() {
    return int(propName.size());
}

// An index past the end gives null here and 0 from the number getters, whereas the command getters
// end the process. A negative int passed as index becomes a huge unsigned value and so counts as
// past the end.
char* ScenarioObjectType::getPropName(unsigned int index) {
    return index < propName.size() ? propName[index] : nullptr;
}

float ScenarioObjectType::getPropInit(unsigned int index) {
    return index < propInit.size() ? propInit[index] : 0;
}

float ScenarioObjectType::getPropMax(unsigned int index) {
    return index < propMax.size() ? propMax[index] : 0;
}

float ScenarioObjectType::getPropMin(unsigned int index) {
    return index < propMin.size() ? propMin[index] : 0;
}

int ScenarioObjectType::getCmdSize() {
    return int(cmdName.size());
}

char* ScenarioObjectType::getCmdName(unsigned int index) {
    SCENE_REQUIRE("scenarioobjecttype", "getCmdName", index < cmdName.size());
    return cmdName[index];
}

int ScenarioObjectType::getCmdType(unsigned int index) {
    SCENE_REQUIRE("scenarioobjecttype", "getCmdType", index < cmdType.size());
    return cmdType[index];
}

// Hands out the member itself, so changes the caller makes to the vector are changes to this type.
QVector<Command*>* ScenarioObjectType::getCommandVector() {
    return &commandVector;
}

// Drops the pointers only; the Command objects they point to are not deleted here.
void ScenarioObjectType::clearCommandVector() {
    commandVector.clear();
}
