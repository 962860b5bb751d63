# Shortcuts for build.sh.
.PHONY: run build test
run:
	./build.sh run
build:
	./build.sh build
test:
	./build.sh test
