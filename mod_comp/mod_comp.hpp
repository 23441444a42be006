// Run bookkeeping: run log, processor-time stopwatch, closing banner, framed stop message.
#pragma once
