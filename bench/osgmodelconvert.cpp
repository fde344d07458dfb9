// Reads a model file with osgDB and writes the node it makes in OpenSceneGraph's own format,
// for the benchmark that draws it: OpenSceneGraph's 3DS reader brings a lib3ds of its own,
// which clashes with the one the benchmarks link, so it runs in a process of its own.
#include <cstdio>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODEL OUTPUT.osgb\n", argv[0]);
        return 2;
    }
    osg::ref_ptr<osg::Node> model = osgDB::readNodeFile(argv[1]);
    if (!model) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    return osgDB::writeNodeFile(*model, argv[2]) ? 0 : 1;
}
