// EarthStage: name, context set-up and the frame over the elevation globe.
#include "earthstage.h"

EarthStage::EarthStage() = default;

EarthStage::~EarthStage() = default;

QString EarthStage::getName() { return QStringLiteral("earthstage"); }

void EarthStage::initializeScene() {}

void EarthStage::drawScene() {}
