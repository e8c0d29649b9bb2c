#!/usr/bin/env bash
# The test programs ThreadSanitizer runs: those whose code starts threads (the thumbnail pipeline;
# the raster view with its page decodes, reduced copies and page prefetch).
echo test_thumbs test_rasterview
