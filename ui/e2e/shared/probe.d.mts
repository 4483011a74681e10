export function buildPlatformProbe(): Promise<string>;
export function startCheckServer(): Promise<{ url: string; close(): Promise<void> }>;
