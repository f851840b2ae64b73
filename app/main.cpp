// tarnwick: the store client's process entry.
#include "app/startup.h"
#include "kit/kit.h"

int main(int argc, char** argv) {
  kit::Application application(argc, argv);
  return app::RunClient(application, app::StartupSources::ForThisMachine());
}
