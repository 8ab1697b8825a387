// zorCoordinateSystem: the page coordinate system of a run (one per run, held by the registry).
#ifndef ZORCOORDINATESYSTEM_H
#define ZORCOORDINATESYSTEM_H

class zorCoordinateSystem {
public:
    zorCoordinateSystem();
    ~zorCoordinateSystem();
    zorCoordinateSystem(const zorCoordinateSystem&) = delete;
    zorCoordinateSystem& operator=(const zorCoordinateSystem&) = delete;
};

#endif
