// The interface's global store: start-up state, the current screen, the settings,
// the toasts, the one open dialog and the busy overlay.
import { create } from "zustand";
import { getPlatform } from "../platform/platform";
import { errorText } from "./helpers";
import { firstRunChoice, mergeSettings, SETTINGS_KEY, defaultSettings, type AppSettings } from "./settings";

export type AppView = "home" | "workspace" | "library" | "designer" | "calibrate" | "automation" | "settings" | "help";
export type DialogId = "print" | "export" | "template-picker" | "shortcuts";
export type ToastKind = "success" | "error" | "warning" | "info";

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface Toast {
  id: number;
  kind: ToastKind;
  title: string;
  message?: string;
  action?: ToastAction;
  /** Milliseconds on screen; 0 stays until dismissed. */
  duration: number;
}

export interface BusyState {
  label: string;
  /** 0 to 1, or null for an indeterminate bar. */
  progress: number | null;
  cancel?: () => void;
}

export interface ToastOptions {
  action?: ToastAction;
  duration?: number;
}

export interface AppStore {
  ready: boolean;
  view: AppView;
  settings: AppSettings;
  toasts: Toast[];
  dialog: DialogId | null;
  dialogProps: Record<string, unknown>;
  busy: BusyState | null;

  setView(view: AppView): void;
  setReady(): void;
  loadSettings(): Promise<void>;
  updateSettings(partial: Partial<AppSettings>): void;
  toast(kind: ToastKind, title: string, message?: string, options?: ToastOptions): number;
  dismissToast(id: number): void;
  openDialog(id: DialogId, props?: Record<string, unknown>): void;
  closeDialog(): void;
  setBusy(state: BusyState | null): void;
}

const SETTINGS_WRITE_DELAY_MS = 300;
const MAX_TOASTS = 5;
const DEFAULT_TOAST_MS: Record<ToastKind, number> = { error: 9000, warning: 7000, success: 4000, info: 4000 };

let toastCounter = 0;
let settingsTimer: ReturnType<typeof setTimeout> | null = null;

function browserLanguage(): string | undefined {
  return typeof navigator === "undefined" ? undefined : navigator.language;
}

export const useAppStore = create<AppStore>()((set, get) => ({
  ready: false,
  view: "home",
  settings: defaultSettings(),
  toasts: [],
  dialog: null,
  dialogProps: {},
  busy: null,

  setView: (view) => set({ view }),
  setReady: () => set({ ready: true }),

  async loadSettings() {
    const stored = await getPlatform().readJson(SETTINGS_KEY);
    const settings = mergeSettings(stored);
    // The first-run choice stays in memory until the first change writes the record.
    if (stored === null) Object.assign(settings, firstRunChoice(browserLanguage()));
    set({ settings });
  },

  updateSettings(partial) {
    set({ settings: { ...get().settings, ...partial } });
    if (settingsTimer) clearTimeout(settingsTimer);
    settingsTimer = setTimeout(() => {
      settingsTimer = null;
      getPlatform()
        .writeJson(SETTINGS_KEY, get().settings)
        .catch((error) => {
          // The record in memory stays as changed and is written again with the next change.
          get().toast("error", "Couldn't save settings", errorText(error));
        });
    }, SETTINGS_WRITE_DELAY_MS);
  },

  toast(kind, title, message, options = {}) {
    const id = ++toastCounter;
    const duration = options.duration ?? DEFAULT_TOAST_MS[kind];
    const entry: Toast = { id, kind, title, duration };
    if (message !== undefined) entry.message = message;
    if (options.action) entry.action = options.action;
    set({ toasts: [...get().toasts.slice(-(MAX_TOASTS - 1)), entry] });
    if (duration > 0) setTimeout(() => get().dismissToast(id), duration);
    return id;
  },

  dismissToast(id) {
    const toasts = get().toasts;
    if (toasts.some((t) => t.id === id)) set({ toasts: toasts.filter((t) => t.id !== id) });
  },

  openDialog: (dialog, props = {}) => set({ dialog, dialogProps: props }),
  closeDialog: () => set({ dialog: null, dialogProps: {} }),
  setBusy: (busy) => set({ busy }),
}));

/** Shows a notice from anywhere; answers its id. */
export function toast(kind: ToastKind, title: string, message?: string, options?: ToastOptions): number {
  return useAppStore.getState().toast(kind, title, message, options);
}
