// How the components reach the page's state: the page sets each part once,
// and every component below it asks for the part it needs.

import { createContext } from 'svelte';
import type { DialogState } from '$lib/dialog-state.svelte';
import type { PageSettings } from '$lib/page-settings';
import type { SearchBox } from '$lib/search-box';
import type { SearchState } from '$lib/search-state.svelte';

export const [useSearch, setSearch] = createContext<SearchState>();
export const [useDialogs, setDialogs] = createContext<DialogState>();
export const [useSettings, setSettings] = createContext<PageSettings>();
export const [useSearchBox, setSearchBox] = createContext<SearchBox>();
