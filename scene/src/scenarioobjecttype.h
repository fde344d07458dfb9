// ScenarioObjectType: one kind of scenario object, with its property and command tables.
#ifndef SCENARIOOBJECTTYPE_H
#define SCENARIOOBJECTTYPE_H

#include <QVector>
#include <vector>

class Command;

class ScenarioObjectType {
  public:
    static const int NAME_SIZE = 32;     // type and property names: 31 bytes and the NUL
    static const int CMD_NAME_SIZE = 64; // command names: 63 bytes and the NUL

    ScenarioObjectType();
    ~ScenarioObjectType();
    ScenarioObjectType(const ScenarioObjectType&) = delete;
    ScenarioObjectType& operator=(const ScenarioObjectType&) = delete;

    void setName(const char* name);
    void addProperty();
    void setPropName(const char* name);
    void setPropInit(float initVal);
    void setPropMax(float maxVal);
    void setPropMin(float minVal);
    void addCmd();
    void setCmdName(const char* name);
    void setCmdType(int type);

    char* getName();
    int getPropSize();
    char* getPropName(unsigned int index);
    float getPropInit(unsigned int index);
    float getPropMax(unsigned int index);
    float getPropMin(unsigned int index);
    int getCmdSize();
    char* getCmdName(unsigned int index);
    int getCmdType(unsigned int index);
    QVector<Command*>* getCommandVector();
    void clearCommandVector();

    // Draws the unit cube through the type's own display list.
    void draw();

  private:
    // Drops the type's lists from the context-keyed cache.
    void forgetLists();

    char name[NAME_SIZE];
    std::vector<char*> propName;
    std::vector<float> propInit;
    std::vector<float> propMax;
    std::vector<float> propMin;
    std::vector<char*> cmdName;
    std::vector<int> cmdType;
    int glListNum;
    QVector<Command*> commandVector;
};

#endif
