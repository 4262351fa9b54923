#pragma once

namespace brumora {

class SensitiveTextScrubber;

// Every diagnostic line passes through `scrubber` before the handler it replaced writes it, so a
// token, the device id or a sign-in link never reaches the console, whatever code wrote the line.
// `scrubber` must outlive the process's logging; installing again replaces the scrubber.
void installDiagnosticScrub(const SensitiveTextScrubber& scrubber);

}  // namespace brumora
