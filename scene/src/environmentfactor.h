// EnvironmentFactor: a named scene-wide quantity with an initial value and a range.
#ifndef ENVIRONMENTFACTOR_H
#define ENVIRONMENTFACTOR_H

class EnvironmentFactor {
  public:
    static const int NAME_SIZE = 32;

    EnvironmentFactor();

    void setName(const char* envName);
    void setVal(float value);
    void setInitial(float value);
    void setMax(float maxVal);
    void setMin(float minVal);
    char* getName();
    float getInitial();
    float getMin();
    float getMax();

  private:
    char name[NAME_SIZE];
    float val;
    float initial;
    float max;
    float min;
};

#endif
